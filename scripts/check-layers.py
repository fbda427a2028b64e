#!/usr/bin/env python3
"""Reports every include under src/ of a higher layer's file, by file and line.

The folders under src/ are the layers, lowest first: core, platform, resources,
items, overlay, app, program. A file may include files of its own layer and of
the layers below it. The build compiles each layer with only those folders on
its include path; this check also sees what the build can miss (a header that
no source of its layer compiles, an include reached by a relative path).
Exits 1 when it found one.
"""
import pathlib
import re
import sys

LAYERS = ["core", "platform", "resources", "items", "overlay", "app", "program"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(path, src):
    """The layer a file under src belongs to, or None outside the layers."""
    try:
        top = path.resolve().relative_to(src.resolve()).parts[0]
    except (ValueError, IndexError):
        return None
    return top if top in LAYERS else None


def included_file(name, including, src):
    """Where an include resolves: beside the including file first, then from src/."""
    beside = including.parent / name
    return beside if beside.exists() else src / name


def upward_includes(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".rc") or not path.is_file():
            continue
        layer = layer_of(path, src)
        if layer is None:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = layer_of(included_file(match.group(1), path, src), src)
            if target and LAYERS.index(target) > LAYERS.index(layer):
                yield path, number, layer, match.group(1), target


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    src = root / "src"
    found = list(upward_includes(src))
    for path, number, layer, name, target in found:
        print("%s:%d: %s includes \"%s\" of the higher layer %s" % (path.relative_to(root), number, layer, name, target))
    if found:
        print("layer order: " + " -> ".join(LAYERS), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
