"""The check that every system handle is made through its counted owner
(scripts/check-raw-handles.py): it names each raw creation call outside the
owners' files, and only code, not comments or text."""

import importlib.util
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "check-raw-handles.py"
module_source = importlib.util.spec_from_file_location("check_raw_handles", SCRIPT)
check = importlib.util.module_from_spec(module_source)
module_source.loader.exec_module(check)


def found_in(files):
    with tempfile.TemporaryDirectory() as folder:
        src = Path(folder)
        for name, text in files.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        return [(relative, number, call) for relative, number, call in check.raw_calls(src)]


class RawHandleCheck(unittest.TestCase):
    def test_names_raw_calls_by_file_and_line(self):
        cases = [
            ("HDC dc = GetDC(window);", "GetDC"),
            ("HWND w = ::CreateWindowExA(0, name, \"\", 0, 0, 0, 0, 0, 0, 0, 0, 0);", "CreateWindowExA"),
            ("if (!SetTimer(window, 1, 100, nullptr)) return;", "SetTimer"),
            ("auto hook = SetWinEventHook (1, 2, 0, proc, 0, 0, 0);", "SetWinEventHook"),
            ("HFONT f = CreateFontIndirectA(&logFont);", "CreateFontIndirectA"),
            ("HANDLE h = OpenProcess(rights, FALSE, id);", "OpenProcess"),
            ("HMENU m = CreatePopupMenu();", "CreatePopupMenu"),
        ]
        for line, call in cases:
            with self.subTest(call=call):
                self.assertEqual(found_in({"overlay/Thing.cpp": "int x;\n" + line + "\n"}),
                                 [("overlay/Thing.cpp", 2, call)])

    def test_leaves_owners_comments_text_and_lookalikes_alone(self):
        files = {
            "platform/win32/CountedHandles.cpp": "HWND w = CreateWindowExA(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);\n",
            "platform/win32/GdiObjects.cpp": "HDC dc = GetDC(window);\n",
            "app/Quiet.cpp": "// SetTimer(window, 1, 2, 0) is made by the owner\n"
                             "/* GetDC(window)\n   CreatePopupMenu() */\n"
                             "log(\"CreateWindowEx failed\");\n"
                             "ReleaseDC(window, dc); setCountedTimer(w, 1, 2); owner.CreateEvent(x);\n",
        }
        self.assertEqual(found_in(files), [])

    def test_program_sources_make_no_raw_handles(self):
        self.assertEqual(list(check.raw_calls(ROOT / "src")), [])


if __name__ == "__main__":
    unittest.main()
