#!/usr/bin/env python3
"""Names every raw creation of a system handle in the program's sources.

The program makes its GDI objects, device contexts, windows, timers, hooks,
menus and kernel handles only through the counted owners of
src/platform/win32/GdiObjects and src/platform/win32/CountedHandles: they count
what is live (the process's resource log line and its leak judgement rest on
those counts) and let a test refuse creation as the system does at its limits.
A raw call anywhere else under src/ would make handles the counts never see.
The tools and the client library are other programs and are not checked.

Usage: check-raw-handles.py [source folder]   (default: src/ of this checkout)
Prints "file:line: call" for each and exits 1 when it found one.
"""
import pathlib
import re
import sys

OWNER_FILES = {
    "platform/win32/GdiObjects.h",
    "platform/win32/GdiObjects.cpp",
    "platform/win32/CountedHandles.h",
    "platform/win32/CountedHandles.cpp",
}

CALLS = [
    # GDI objects
    "CreateDIBSection", "CreateCompatibleBitmap", "CreateBitmap", "CreateBitmapIndirect", "CreateDIBitmap",
    "CreateFont", "CreateFontA", "CreateFontW", "CreateFontIndirect", "CreateFontIndirectA", "CreateFontIndirectW",
    "CreateSolidBrush", "CreateHatchBrush", "CreatePatternBrush", "CreateBrushIndirect", "CreatePen",
    "CreatePenIndirect", "ExtCreatePen", "CreateRectRgn", "CreateRectRgnIndirect", "CreateRoundRectRgn",
    "CreateEllipticRgn", "CreatePolygonRgn", "CreatePalette",
    # device contexts
    "CreateCompatibleDC", "CreateDC", "CreateDCA", "CreateDCW", "CreateIC", "GetDC", "GetDCEx", "GetWindowDC",
    # windows, timers, hooks, menus
    "CreateWindow", "CreateWindowA", "CreateWindowW", "CreateWindowEx", "CreateWindowExA", "CreateWindowExW",
    "SetTimer", "SetWindowsHookEx", "SetWindowsHookExA", "SetWindowsHookExW", "SetWinEventHook",
    "CreateMenu", "CreatePopupMenu", "CreateIcon", "CreateIconIndirect", "LoadImage", "LoadImageA", "CopyImage",
    # kernel handles
    "CreateEvent", "CreateEventA", "CreateEventW", "CreateMutex", "CreateMutexA", "CreateMutexW",
    "CreateSemaphore", "CreateSemaphoreA", "CreateWaitableTimer", "CreateWaitableTimerA",
    "CreateFileMapping", "CreateFileMappingA", "CreateFileMappingW", "OpenFileMapping", "OpenFileMappingA",
    "OpenMutex", "OpenMutexA", "OpenEvent", "OpenEventA", "OpenProcess", "OpenProcessToken", "OpenThread",
    "OpenThreadToken", "CreateFile", "CreateFileA", "CreateFileW", "CreateThread", "CreateProcess",
    "CreateProcessA", "CreateProcessW", "DuplicateHandle", "CreatePipe",
]
CALL = re.compile(r"(?<![\w.:>])(?:::)?(" + "|".join(sorted(CALLS, key=len, reverse=True)) + r")\s*\(")
LINE_COMMENT = re.compile(r"//.*$")
STRING = re.compile(r'"(?:[^"\\]|\\.)*"')


def raw_calls(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        if relative in OWNER_FILES:
            continue
        in_block_comment = False
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            if in_block_comment:
                if "*/" not in line:
                    continue
                line = line.split("*/", 1)[1]
                in_block_comment = False
            if "/*" in line:
                before, _, after = line.partition("/*")
                in_block_comment = "*/" not in after
                line = before + (after.split("*/", 1)[1] if not in_block_comment else "")
            code = LINE_COMMENT.sub("", STRING.sub('""', line))
            for match in CALL.finditer(code):
                yield relative, number, match.group(1)


def main(argv):
    src = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src"
    found = list(raw_calls(src))
    for relative, number, call in found:
        print(f"{src.name}/{relative}:{number}: {call} outside the counted owners")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
