"""The client library under Wine against the real HUD: its own test program, and
the C example over a test table, shown and dragged as a player would."""

import re
import subprocess
import time
import unittest

import harness
from hudsession import TableSession

TABLE = dict(x=100, y=120, width=800, height=600)
# The example's statistics: white on dark blue (colour 6553600), the first at layout (40, 40);
# the opacity pass lifts every zero channel to 1.
STAT_BACK = (1, 1, 100)


class ClientLibraryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        reason = harness.requires_programs("GlimmerstackHud.exe", "client_tests.exe", "client_example.exe",
                                           "testtable.exe")
        if reason:
            raise unittest.SkipTest(reason)
        cls.env = harness.environment()

    def test_the_library_tests_pass_against_the_real_hud(self):
        env = dict(self.env.env, GSHUD_TEST_SERVER=harness.win_path(harness.program("GlimmerstackHud.exe")))
        run = subprocess.run(["wine", str(harness.program("client_tests.exe"))], env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=900)
        output = run.stdout + run.stderr
        # Judged by gtest's own summary: a program that died can still exit with 0 under Wine.
        self.assertEqual(run.returncode, 0, output)
        self.assertRegex(output, r"\[  PASSED  \] \d+ tests?\.", output)
        self.assertNotIn("[  FAILED  ]", output)
        self.assertNotIn("[  SKIPPED ]", output)

    def test_the_c_example_shows_statistics_and_reports_a_drag(self):
        data = harness.data_directory(self)
        session = TableSession(self.env)
        self.addCleanup(session.close)
        session.start_table(TABLE["x"], TABLE["y"], TABLE["width"], TABLE["height"], "208040", "Example Table")
        example = self.env.wine(harness.program("client_example.exe"),
                                harness.win_path(harness.program("GlimmerstackHud.exe")), session.hwnd,
                                harness.win_path(data), 120, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True)
        lines = []

        def read_until(text, timeout):
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                line = example.stdout.readline()
                if not line:
                    break
                lines.append(line.rstrip("\r\n"))
                if text in line:
                    return
            self.fail("the example printed no %r:\n%s" % (text, "\n".join(lines)))

        read_until("shown", 180)
        # The statistic's background shows where the layout puts it, on the table's
        # client area at its reference size; the cover repaints on its next tick.
        left, top = session.client[0] + 40, session.client[1] + 40
        deadline = time.monotonic() + 20
        while True:
            shot = self.env.screenshot()
            if shot.pixel(left + 2, top + 2) == STAT_BACK or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        self.assertEqual(shot.pixel(left + 2, top + 2), STAT_BACK)
        self.assertEqual(shot.pixel(left + 2, top + 24 + 2), STAT_BACK, "the second statistic, one row down")

        # A right-button drag of the first statistic: each step is reported to the client.
        self.env.xdotool("mousemove", left + 3, top + 3)
        time.sleep(0.3)
        self.env.xdotool("mousedown", 3)
        time.sleep(0.3)
        for step in range(1, 5):
            self.env.xdotool("mousemove", left + 3 + 10 * step, top + 3 + 5 * step)
            time.sleep(0.25)
        self.env.xdotool("mouseup", 3)
        read_until("closed after", 60)
        self.assertEqual(example.wait(timeout=60), 0, "\n".join(lines))
        moves = [line for line in lines if line.startswith("moved 10\tTableItem\tsetPosition\t")]
        self.assertTrue(moves, "\n".join(lines))
        x, y = map(int, re.search(r"setPosition\t(-?\d+),(-?\d+)", moves[-1]).groups())
        self.assertGreater(x, 40)
        self.assertGreater(y, 40)


if __name__ == "__main__":
    unittest.main()
