"""Hostile clients against the real HUD: one that stops reading the server area, one
that dies holding an area's mutex, one that writes exactly full batches without pause,
binary junk, and one that drops the conversation in the middle of a batch.

CI runs short forms; HUD_HOSTILE_LONG=1 runs the long ones (ten minutes unread, the
flood for two minutes). Resource samples come from hudctl's "!resources".
"""

import os
import random
import re
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import harness
from hudsession import TableSession, TableTestCase, error_lines, statistic_line
from test_covers import COVER_TITLE, cover_windows

LONG = os.environ.get("HUD_HOSTILE_LONG") == "1"
UNREAD_S = 600 if LONG else 60
FLOOD_S = 120 if LONG else 60
RESOURCES = re.compile(r"resources gdi=\S+ user=\S+ handles=(\d+) private=(\d+) working=(\d+) windows=(\d+)")
CLOSING = re.compile(r"Closing\. (\d+) executed\.")


def resources(run):
    """(handles, private bytes, working set, windows) of each "!resources" sample, in order."""
    return [tuple(map(int, RESOURCES.search(e.text).groups())) for e in run.info("resources")]


def executed_count(directory):
    counts = [int(m.group(1)) for l in harness.read_log(directory) for m in [CLOSING.search(l.message)] if m]
    return counts[-1] if counts else None


class HostileClientTest(TableTestCase):
    def session_with_table(self, directory):
        """A table with one statistic (item 12 of table 3) under a HUD fed through standard
        input; hudctl prints every keep-alive and waits as long as a busy server needs."""
        session = TableSession(self.env)
        self.addCleanup(session.close)
        hwnd = session.start_table(100, 100, 400, 300, title="Hostile Table")
        session.start_hud("--connect-timeout", "600000", "--flush-timeout", "600000")
        session.send(["GSKH:Directory\t" + harness.win_path(directory),
                      "GSKH:WindowUpdater\t3\tnew\t%d\tStars\tsix\t0,0,400,300\t0" % hwnd,
                      statistic_line(12, 20, 20, font="10,74,Tahoma,90,92,false"),
                      "GSKH:WindowUpdater\t3\taddTableItem\t12\t0",
                      "GSKH:WindowUpdater\t3\tshowTableItem\t12",
                      "GSKH:WindowUpdater\t3\trefresh", "!flush", "!echo ready"])
        session.wait_for("echo ready", 600)
        return session

    def item_region(self, session):
        shot = self.env.screenshot()
        x, y = session.screen_point(20, 20)
        return bytes(b for yy in range(y, y + 18) for xx in range(x, x + 60) for b in shot.pixel(xx, yy))

    def test_client_that_stops_reading(self):
        """Keep-alives pile up in the server while the client does not empty its area;
        memory stays put, and every one of them arrives once the client reads again."""
        directory = harness.data_directory(self)
        run = self.env.hudctl(["GSKH:Directory\t" + harness.win_path(directory), "!sleep 2000", "!resources",
                               "!echo pause", "!pause-reading %d" % (UNREAD_S * 1000), "!resources",
                               "!echo resumed", "!sleep 2000", "!close", "!wait-exit 10000"],
                              timeout=UNREAD_S + 300)
        self.assertEqual(run.returncode, 0, run.describe())
        paused = run.info("echo pause")[0].time_ms
        resumed = run.info("echo resumed")[0].time_ms
        pings = run.pings()
        during = [p for p in pings if p.time_ms > paused and p.time_ms < resumed]
        after = [p for p in pings if p.time_ms >= resumed]
        # At most the one write made before the pause was noticed arrives during it.
        self.assertLessEqual(len({p.time_ms for p in during}), 1, run.describe())
        # Ticks come about ten a second; every one during the pause is delivered after it.
        expected = (resumed - paused) / 1000 * 8
        self.assertGreaterEqual(len(after) + len(during), expected, "keep-alives lost")
        (handles0, private0, _, windows0), (handles1, private1, _, windows1) = resources(run)
        print("\nunread %d s: %d keep-alives delivered after; private %+d KB, handles %+d"
              % (UNREAD_S, len(after), (private1 - private0) // 1024, handles1 - handles0))
        self.assertLess(private1 - private0, 8 << 20, "memory grew while the client did not read")
        self.assertLessEqual(handles1, handles0 + 8)
        self.assertEqual(error_lines(directory), [])

    def test_client_dies_holding_a_mutex(self):
        """Another process of the client takes each area's mutex and dies holding it: the
        server takes the abandoned mutex over and goes on taking commands and sending."""
        directory = harness.data_directory(self)
        session = self.session_with_table(directory)
        hudctl = harness.program("hudctl.exe")
        for area in ("client", "server"):
            holder = self.env.wine(hudctl, "--abandon-mutex", area, "1500", stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
            out, _ = holder.communicate(timeout=120)
            self.assertIn("dying with", out)
            since = len(session.output)
            marker = "after-%s-mutex" % area
            session.send(["GSKH:TableItem\t77\tnoSuchMethod\t" + marker, "!flush", "!sleep 1500",
                          "!echo " + marker])
            session.wait_for("echo " + marker, 120)
            # Keep-alives come after the holder died: the server still writes its area.
            self.assertTrue(any(harness.KEEP_ALIVE in l for l in session.output[since:]),
                            "no keep-alive after the %s area's mutex was abandoned" % area)
        session.send(["!close", "!wait-exit 10000"])
        session.wait_for("server exited with code 0", 60)
        log = harness.read_log(directory)
        for area in ("client", "server"):
            self.assertTrue(any("after-%s-mutex" % area in l.message for l in log),
                            "no command taken after the %s area's mutex was abandoned" % area)
        self.assertEqual(error_lines(directory), [])

    def test_full_batches_without_pause(self):
        """Exactly full batches of text changes and refreshes, written whenever the area
        is empty: keep-alives keep coming, the cover keeps changing, no line is lost."""
        directory = harness.data_directory(self)
        session = self.session_with_table(directory)
        unit = "GSKH:TableItemText\\t12\\tsetText\\t{seq}\\nGSKH:WindowUpdater\\t3\\trefresh"
        session.send(["!echo flood", "!flood %d %s" % (FLOOD_S * 1000, unit), "!echo flooded"])
        session.wait_for("echo flood", 60)
        regions = []
        started = time.monotonic()
        while time.monotonic() - started < FLOOD_S - 5:
            regions.append(self.item_region(session))
            time.sleep(5)
        flood = session.wait_for("info flood batches=", FLOOD_S + 300)
        session.wait_for("echo flooded", 300)
        # The last batch was taken; a marker line after it shows in the log once it has run.
        session.send(["GSKH:TableItem\t77\tnoSuchMethod\tflood-done", "!flush"])
        deadline = time.monotonic() + 120
        while not any("flood-done" in l.message for l in harness.read_log(directory)):
            self.assertLess(time.monotonic(), deadline, "the flood's last batch never finished")
            time.sleep(0.5)
        session.send(["!close", "!wait-exit 10000"])
        session.wait_for("server exited", 120)

        batches, units = map(int, re.search(r"batches=(\d+) units=(\d+)", flood).groups())
        stamps = [float(l.split()[0]) for l in session.output if l.strip().split(" ")[1:2] == ["recv"]]
        gaps = [b - a for a, b in zip(stamps, stamps[1:])]
        print("\nflood %d s: %d full batches, %d units; longest pause between received writes %.0f ms; "
              "%d distinct cover images of %d" % (FLOOD_S, batches, units, max(gaps), len(set(regions)),
                                                   len(regions)))
        self.assertGreater(batches, 1)
        self.assertLess(max(gaps), 3000, "keep-alives stopped during the flood")
        self.assertGreaterEqual(len(set(regions)), len(regions) // 2, "the cover stopped changing")
        self.assertEqual(error_lines(directory), [])
        # Six set-up lines, two lines per unit, one padding line per batch and the marker.
        self.assertEqual(executed_count(directory), 6 + 2 * units + batches + 1, "command lines lost")

    def test_junk(self):
        """Binary junk, zero bytes, lines without tabs and a megabyte without a line end:
        each is refused, the log stays small, and the next command is taken as usual."""
        directory = harness.data_directory(self)
        folder = Path(tempfile.mkdtemp(prefix="hud-junk-"))
        self.addCleanup(lambda: [p.unlink() for p in folder.iterdir()] and None)
        rng = random.Random(11)
        junk = {
            "binary": bytes(rng.randrange(256) for _ in range(200000)),
            "zeros": b"GSKH:Base\t0\x00\x00\x00junk\r\n" + bytes(1000) + b"GSKH:TableItem\t1\tnew\r\n",
            "notabs": b"".join(b"GSKH:WindowUpdater 3 new 65536 Stars six 0,0,1,1 0\r\n" for _ in range(2000)),
            "megabyte": b"x" * (1 << 20),
        }
        lines = ["GSKH:Directory\t" + harness.win_path(directory), "!sleep 500"]
        for name, data in junk.items():
            path = folder / name
            path.write_bytes(data)
            lines += ["!send-raw " + harness.win_path(path), "!flush",
                      "GSKH:TableItem\t77\tnoSuchMethod\tafter-" + name, "!flush"]
        lines += ["!resources", "!sleep 1000", "!close", "!wait-exit 10000"]
        run = self.env.hudctl(lines, "--quiet-pings", timeout=600)
        self.assertEqual(run.returncode, 0, run.describe())
        log = harness.read_log(directory)
        for name in junk:
            self.assertTrue(any("after-" + name in l.message for l in log), "no command taken after " + name)
        size = (Path(directory) / "GlimmerstackHud.log").stat().st_size
        print("\njunk: log %d KB for %d KB of junk" % (size // 1024, sum(map(len, junk.values())) // 1024))
        self.assertLess(size, 256 << 10, "the junk went into the log whole")

    def test_conversation_dropped_mid_batch(self):
        """The client writes a new table and 200 items for it and drops the conversation
        before the batch is done: the process ends within a second and its cover goes."""
        directory = harness.data_directory(self)
        session = TableSession(self.env)
        self.addCleanup(session.close)
        hwnd = session.start_table(100, 100, 400, 300, title="Dropped Table")
        session.start_hud("--quiet-pings", "--connect-timeout", "600000")
        session.send(["GSKH:Directory\t" + harness.win_path(directory),
                      "GSKH:WindowUpdater\t1\tnew\t%d\tStars\tsix\t0,0,400,300\t0" % hwnd,
                      statistic_line(500, 10, 10), "GSKH:WindowUpdater\t1\taddTableItem\t500\t0",
                      "GSKH:WindowUpdater\t1\tshowTableItem\t500", "GSKH:WindowUpdater\t1\trefresh",
                      "!flush", "!sleep 2000", "!echo covered"])
        session.wait_for("echo covered", 600)
        self.assertTrue(any(c["mapped"] for c in cover_windows(self.env)), "no cover before the drop")
        batch = ["GSKH:WindowUpdater\t2\tnew\t%d\tStars\tsix\t0,0,400,300\t0" % hwnd]
        for item in range(1, 201):
            batch += [statistic_line(1000 + item, 10 + item % 20 * 15, 40 + item // 20 * 20),
                      "GSKH:WindowUpdater\t2\taddTableItem\t%d\t0" % (1000 + item)]
        session.send(batch + ["!drop", "!wait-exit 10000"])
        exited = session.wait_for("server exited with code", 60)
        took = float(re.search(r"after ([\d.]+) ms", exited).group(1))
        print("\ndropped mid-batch: the process ended %.0f ms after the conversation closed" % took)
        self.assertLess(took, 2500, "the process lived on after the conversation closed")
        deadline = time.monotonic() + 10
        while any(c["mapped"] for c in cover_windows(self.env)) and time.monotonic() < deadline:
            time.sleep(0.5)
        self.assertFalse(any(c["mapped"] for c in cover_windows(self.env)), "a cover stayed on screen")


if __name__ == "__main__":
    unittest.main()
