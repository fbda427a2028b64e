"""Replay from a log: the demo's session is recorded in the HUD's log, played again
by hudctl --replay against a new HUD over a new test table, and the cover looks the
same as the original's."""

import subprocess
import sys
import time
import unittest

import harness
from hudsession import TableSession

sys.path.insert(0, str(harness.REPO / "demo"))
import run_demo  # noqa: E402

TABLE = run_demo.TABLE


class ReplayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        reason = harness.requires_programs("GlimmerstackHud.exe", "hudctl.exe", "testtable.exe")
        if reason:
            raise unittest.SkipTest(reason)
        if not (harness.REPO / "build" / "native" / "tools" / "assetgen" / "assetgen").is_file():
            raise unittest.SkipTest("not built: the native assetgen (bash scripts/build.sh native)")
        cls.env = harness.environment()

    def client_area(self, client):
        """The table's client area on the screen, as rows of pixels."""
        shot = self.env.screenshot()
        return [[shot.pixel(client[0] + x, client[1] + y) for x in range(TABLE["width"])]
                for y in range(TABLE["height"])]

    def test_the_demos_replayed_log_gives_the_demos_screenshot(self):
        data = harness.data_directory(self)
        run_demo.make_data(data)

        # The original: the demo's session over its table.
        session = TableSession(self.env)
        self.addCleanup(session.close)
        session.start_table(TABLE["x"], TABLE["y"], TABLE["width"], TABLE["height"], run_demo.FELT,
                            "Demo Poker - Table 1")
        logged_hwnd = session.hwnd
        session.start_hud("--escape-tabs", "--quiet-pings")
        session.send(run_demo.script_lines(session.hwnd, data))
        session.wait_for("echo hud-ready", 180)
        time.sleep(4)  # the cover repaints on its next tick
        original = self.client_area(session.client)
        session.close()
        time.sleep(2)  # a closed window is withdrawn from the X display after about 2 s

        # The replay: the same place and felt for the logged table, four times as fast.
        log = data / "GlimmerstackHud.log"
        played = log.read_bytes()
        replay = self.env.wine(
            harness.program("hudctl.exe"), "--start", harness.win_path(harness.program("GlimmerstackHud.exe")),
            "--connect-timeout", "600000", "--quiet-pings", "--replay", harness.win_path(log), "--speed", "4",
            "--table", "%d=%d,%d,%dx%d,%s" % (logged_hwnd, TABLE["x"], TABLE["y"], TABLE["width"], TABLE["height"],
                                              run_demo.FELT),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        output = []
        deadline = time.monotonic() + 300
        while time.monotonic() < deadline:
            line = replay.stdout.readline()
            if not line:
                break
            output.append(line.rstrip("\r\n"))
            if "replay done" in line:
                break
        text = "\n".join(output)
        self.assertIn("replay done", text)
        self.assertNotIn("does not hold every command line", text)
        self.assertIn("0 cut line(s) skipped", text)
        # Replayed in place, the HUD keeps its log in a copy of the data folder, never in the log played.
        self.assertIn("is not written into", text)
        time.sleep(4)
        replayed = self.client_area(session.client)
        replay.stdin.write("!close\n!wait-exit 20000\n")
        replay.stdin.close()
        replay.wait(timeout=120)
        self.assertEqual(log.read_bytes(), played, "the replay wrote into the log it played")

        differing = [(x, y) for y in range(TABLE["height"]) for x in range(TABLE["width"])
                     if original[y][x] != replayed[y][x]]
        felt = tuple(int(run_demo.FELT[i:i + 2], 16) for i in (0, 2, 4))
        cover_pixels = sum(1 for row in original for rgb in row if rgb != felt)
        self.assertGreater(cover_pixels, 10000, "the original shows the HUD")
        self.assertEqual(differing[:20], [], "%d of %d pixels differ\n%s" % (len(differing),
                                                                            TABLE["width"] * TABLE["height"], text))


if __name__ == "__main__":
    unittest.main()
