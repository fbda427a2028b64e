"""The lock list's check (scripts/check-locks.py): every mutex declared under
src/, member, file-scope, a function's static or a Guarded value, is named in
LOCKS.md on a line that also names its file."""

import importlib.util
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-locks.py"
module_source = importlib.util.spec_from_file_location("check_locks", SCRIPT)
check_locks = importlib.util.module_from_spec(module_source)
module_source.loader.exec_module(check_locks)

SOURCES = {
    "src/overlay/Clock.h": "class Clock {\n    mutable std::mutex mutex_; // guards entries_\n};\n",
    "src/overlay/Items.h": "class Items {\n    Guarded<State, HudMutex> state_;\n};\n",
    "src/core/Log.cpp": "namespace {\nstd::mutex logMutex;\n}\n",
    "src/items/Item.cpp": "std::recursive_mutex& Item::itemLock()\n{\n    static std::recursive_mutex lock;\n"
                          "    return lock;\n}\n",
    "src/app/Quiet.cpp": "// std::mutex commented;\nvoid f() { std::lock_guard lock(mutex_); }\n",
}
# Quiet.cpp declares none: a comment and a guard's use are no declarations.
EVERY_LOCK = ["src/core/Log.cpp:2: logMutex", "src/items/Item.cpp:3: itemLock",
              "src/overlay/Clock.h:2: mutex_", "src/overlay/Items.h:2: state_"]


class CheckLocks(unittest.TestCase):
    def missing_with(self, locks_text):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            for name, text in SOURCES.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text)
            (root / "LOCKS.md").write_text(locks_text)
            return check_locks.missing_locks(root)

    def test_each_lock_is_missing_until_a_line_names_it_with_its_file(self):
        cases = [
            ("nothing listed", "", EVERY_LOCK),
            ("every lock listed", "| `Clock::mutex_` (`Clock.h`) |\n| `Items::state_` (`Items.h`) |\n"
             "| `Log.cpp` `logMutex` |\n| `Item::itemLock()` |\n", []),
            ("a name without its file", "| `mutex_` |\n| `Items::state_` (`Items.h`) |\n| `Log.cpp` `logMutex` |\n"
             "| `Item::itemLock()` |\n", ["src/overlay/Clock.h:2: mutex_"]),
            ("a name inside another word", "| `Clock::mutex_x` |\n| `Items::state_` |\n| `Log` `logMutex` |\n"
             "| `Item::itemLock()` |\n", ["src/overlay/Clock.h:2: mutex_"]),
        ]
        for name, locks_text, missing in cases:
            with self.subTest(name):
                self.assertEqual(self.missing_with(locks_text), missing)


if __name__ == "__main__":
    unittest.main()
