#!/usr/bin/env python3
"""Names every mutex declared under src/ that LOCKS.md does not list.

A lock is listed when one line of LOCKS.md names both the file it is declared
in (its stem, e.g. `CoverClock`) and the lock itself: the member or variable
(`mutex_`), or for a lock that lives as a function's static, the function
(`itemLock`). A Guarded value counts as a lock: its data lives inside it.
Exits 1 when any lock is missing, 0 otherwise.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
MUTEX = r"(?:std::(?:recursive_|timed_|recursive_timed_|shared_)?mutex|HudMutex|Guarded<.+>)"
DECLARATION = re.compile(r"^(\s*)(?:(?:static|mutable|inline)\s+)*" + MUTEX + r"\s+(\w+)\s*(?:[;{(=]|$)")
FUNCTION = re.compile(r"(\w+)\s*\([^)]*\)\s*(?:const\s*)?\{?\s*$")


def declared_locks(path):
    """(name, line number) of each lock declared in the file."""
    lines = path.read_text(encoding="utf-8").splitlines()
    found = []
    for number, line in enumerate(lines, 1):
        if line.lstrip().startswith("//"):
            continue
        match = DECLARATION.match(line)
        if not match:
            continue
        indent, name = match.groups()
        if line.lstrip().startswith("static") and indent:
            # A function's static: the function is how the lock is reached.
            for earlier in reversed(lines[max(0, number - 6) : number - 1]):
                header = FUNCTION.search(earlier)
                if header:
                    name = header.group(1)
                    break
        found.append((name, number))
    return found


def listed(locks_text, stem, name):
    word = re.compile(r"(?<![A-Za-z0-9_])" + re.escape(name) + r"(?![A-Za-z0-9_])")
    return any(stem in line and word.search(line) for line in locks_text.splitlines())


def missing_locks(root):
    """Each lock under root/src that root/LOCKS.md does not list, as "path:line: name"."""
    locks_text = (root / "LOCKS.md").read_text(encoding="utf-8")
    missing = []
    for path in sorted((root / "src").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for name, number in declared_locks(path):
            if not listed(locks_text, path.stem, name):
                missing.append(f"{path.relative_to(root)}:{number}: {name}")
    return missing


def main():
    missing = missing_locks(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT)
    for entry in missing:
        print(f"LOCKS.md does not list the lock {entry}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
