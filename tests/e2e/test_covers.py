"""Covers over a real table window: placement, opacity, following the table, shutdown.

The table is tools/testtable (a window painted in one known colour); the HUD is
driven by hudctl in a background thread while this thread moves the table and
takes screenshots. Screens are polled rather than read once, so a slow machine
only makes the tests slower, and every wait is bounded.

Without a compositor, Wine shows a layered window as an X window cut to its pixels
whose alpha is not zero, and the X server leaves stale pixels where such a window
was before the cut or after it was hidden. So transparency and hiding are read from
the cover's X window (its shape and map state); opaque item pixels from the screen.
"""

import re
import threading
import time
import unittest
from pathlib import Path

try:
    import harness
    from hudsession import x_windows
except ImportError as missing:  # the harness comes with the IPC tests
    raise unittest.SkipTest("no end-to-end harness: %s" % missing)

TABLE_RGB = (0x20, 0x80, 0x40)
# The statistic's background: the client's colour 0xFF0000 has blue in its third byte.
ITEM_RGB = (0, 0, 255)
TICK_S = 1.0
MARGIN = 50
COVER_TITLE = "Glimmerstack3TableCover"


def table_line(table_id, hwnd, rectangle="640,0,640,480"):
    return "GSKH:WindowUpdater\t%d\tnew\t%d\tStars\tsixmax\t%s\t0" % (table_id, hwnd, rectangle)


def statistic_line(item_id, x, y):
    # A text item with white text on a blue background at layout (x, y).
    return ("GSKH:TableItem\t%d\tnew\tTableItemText\tvpip\t23\t16777215\t16711680\t10,74,Arial,90,92,false"
            "\t%d,%d\t\t%%\t0\t0\t" % (item_id, x, y))


class TestTable:
    """A running testtable.exe with its control and info files."""

    def __init__(self, env, directory, x, y, width, height):
        self.control = Path(directory) / "table-control.txt"
        self.info = Path(directory) / "table-info.txt"
        self.control.write_text("")
        self.process = env.wine(harness.program("testtable.exe"), "--title", "Cover Test Table", "--x", x, "--y", y,
                                "--width", width, "--height", height, "--control", harness.win_path(self.control),
                                "--info", harness.win_path(self.info))
        self.state = self.wait_report("ready", 120)

    def reports(self):
        if not self.info.is_file():
            return []
        found = []
        for line in self.info.read_text(errors="replace").splitlines():
            match = re.match(r"(\w+) hwnd=(\d+) client=(-?\d+),(-?\d+) size=(\d+)x(\d+) iconic=(\d)", line)
            if match:
                event, hwnd, x, y, w, h, iconic = match.groups()
                found.append({"event": event, "hwnd": int(hwnd), "x": int(x), "y": int(y), "w": int(w),
                              "h": int(h), "iconic": iconic == "1"})
        return found

    def wait_report(self, event, timeout, after=0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            matching = [r for r in self.reports()[after:] if r["event"] == event]
            if matching:
                return matching[-1]
            time.sleep(0.1)
        raise AssertionError("the test table did not report %r within %d s" % (event, timeout))

    def send(self, line):
        before = len(self.reports())
        with self.control.open("a") as control:
            control.write(line + "\n")
        event = line.split()[0].replace("minimize", "minimise")
        if event == "close":
            event = "closing"
        self.state = self.wait_report(event, 20, after=before)
        return self.state


def is_item_blue(pixel):
    # Opaque blue; the renderer gives colour bytes a floor of 1 (black item pixels stay
    # apart from the transparent background), so pure blue shows as (1, 1, 255).
    return pixel[2] >= 250 and pixel[0] <= 2 and pixel[1] <= 2


def count_pixels(shot, rgb, left, top, width, height):
    """Pixels of colour rgb (item blue within its rounding) in the box, clipped to the screen."""
    match = is_item_blue if rgb == ITEM_RGB else (lambda pixel: pixel == rgb)
    count = 0
    for y in range(max(top, 0), min(top + height, shot.height)):
        for x in range(max(left, 0), min(left + width, shot.width)):
            if match(shot.pixel(x, y)):
                count += 1
    return count


def cover_windows(env):
    """The covers as the X server sees them (see hudsession.x_windows)."""
    return x_windows(env, COVER_TITLE)


class CoverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        reason = harness.requires_programs("GlimmerstackHud.exe", "hudctl.exe", "testtable.exe")
        if reason:
            raise unittest.SkipTest(reason)
        cls.env = harness.environment()

    def run_hud(self, lines):
        """Starts hudctl over the lines in the background; join() gives its run."""
        result = {}

        def body():
            try:
                result["run"] = self.env.hudctl(lines, "--quiet-pings", timeout=240)
            except Exception as error:  # reported by join()
                result["error"] = error

        thread = threading.Thread(target=body, daemon=True)
        thread.start()

        def join():
            thread.join(timeout=300)
            if "error" in result:
                raise result["error"]
            return result["run"]

        return join

    def item_pixels(self, table, x, y, shot=None):
        """Blue item pixels in the 40x14 box at layout (x, y) of a table laid out 1:1."""
        shot = shot or self.env.screenshot()
        return count_pixels(shot, ITEM_RGB, table.state["x"] + x, table.state["y"] + y, 40, 14)

    def wait_for(self, predicate, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if predicate():
                return time.monotonic()
            time.sleep(0.2)
        self.fail("%s: not within %.1f s" % (what, timeout))

    def the_cover(self):
        covers = cover_windows(self.env)
        self.assertEqual(len(covers), 1, covers)
        return covers[0]

    def assert_cover_over(self, table, width, height):
        """One cover at the table's client origin minus the margin, the margin wider all
        round, drawn only where its items are (the rest fully transparent)."""
        self.wait_for(lambda: [(c["x"], c["y"], c["w"], c["h"]) for c in cover_windows(self.env)]
                      == [(table.state["x"] - MARGIN, table.state["y"] - MARGIN, width + 2 * MARGIN,
                           height + 2 * MARGIN)], 6 * TICK_S, "the cover over the table")
        return self.the_cover()

    def test_cover_tracks_the_table_and_goes_with_it(self):
        directory = harness.data_directory(self)
        table = TestTable(self.env, directory, 200, 150, 640, 480)
        hwnd = table.state["hwnd"]
        join = self.run_hud([
            "GSKH:Directory\t" + harness.win_path(directory),
            table_line(1, hwnd),
            statistic_line(5, 10, 20),
            "GSKH:WindowUpdater\t1\taddTableItem\t5\t0",
            "GSKH:WindowUpdater\t1\tshowTableItem\t5",
            "!sleep 30000",
            "!close",
            "!wait-exit 10000",
        ])

        # The item appears at the table's client origin plus its layout position, opaque;
        # everywhere else the cover is fully transparent, so only the item's box is drawn.
        self.wait_for(lambda: self.item_pixels(table, 10, 20) > 0, 20, "the statistic on the cover")
        cover = self.assert_cover_over(table, 640, 480)
        self.assertIsNotNone(cover["shape"], "a cover with transparent pixels is cut to its items")
        left, top, width, height = cover["shape"]
        self.assertGreaterEqual(left, MARGIN + 10, cover)
        self.assertGreaterEqual(top, MARGIN + 20, cover)
        self.assertLessEqual(left + width, MARGIN + 10 + 60, cover)
        self.assertLessEqual(top + height, MARGIN + 20 + 24, cover)
        shot = self.env.screenshot()
        self.assertEqual(count_pixels(shot, ITEM_RGB, table.state["x"] - 50, table.state["y"] - 50, 40, 40), 0)
        self.assertEqual(count_pixels(shot, ITEM_RGB, table.state["x"] + 100, table.state["y"] + 100, 500, 350), 0)

        # Moving and resizing: the cover follows within about one tick.
        table.send("move 330 220")
        start = time.monotonic()
        followed = self.wait_for(lambda: self.item_pixels(table, 10, 20) > 0, 6 * TICK_S, "following a move")
        self.assertLess(followed - start, 3 * TICK_S)
        self.assert_cover_over(table, 640, 480)
        table.send("resize 800 600")  # laid out for 640x480: x scales by 1.25, y by 1.25
        self.assert_cover_over(table, 800, 600)
        self.wait_for(lambda: count_pixels(self.env.screenshot(), ITEM_RGB, table.state["x"] + 12,
                                           table.state["y"] + 25, 40, 14) > 0, 6 * TICK_S, "following a resize")

        # Minimise hides the cover, restore shows it again.
        table.send("minimise")
        # Checked on the window: without a compositor the X server leaves an unmapped
        # layered window's last pixels on the screen until something repaints there.
        self.wait_for(lambda: not self.the_cover()["mapped"], 6 * TICK_S, "hiding with the minimised table")
        table.send("restore")
        self.wait_for(lambda: self.the_cover()["mapped"], 6 * TICK_S, "showing with the restored table")
        self.wait_for(lambda: count_pixels(self.env.screenshot(), ITEM_RGB, table.state["x"] + 12,
                                           table.state["y"] + 25, 40, 14) > 0,
                      6 * TICK_S, "the statistic with the restored table")

        # Closing the table shuts the cover down and logs it.
        table.send("close")
        self.wait_for(lambda: any(line.message.endswith("Table closed, shutting down.")
                                  for line in harness.read_log(directory)), 6 * TICK_S, "the shutdown log line")
        self.wait_for(lambda: cover_windows(self.env) == [], 3 * TICK_S, "the cover going")
        run = join()
        self.assertEqual(run.returncode, 0, run.describe())
        log = harness.read_log(directory)
        created = [line for line in log
                   if line.category == "WindowCoverCreator" and line.message.startswith("Cover object created")]
        self.assertEqual([line.message for line in created], ["Cover object created for table 'Cover Test Table'. (50)"])
        closed = [line for line in log if line.message.endswith("Table closed, shutting down.")]
        self.assertEqual(len(closed), 1, [line.message for line in log])
        self.assertRegex(closed[0].message, r"^\[0x[0-9a-f]{8}\] Table closed, shutting down\.$")
        self.assertTrue(all(not line.category.endswith("(Error)") for line in log),
                        [line.message for line in log if line.category.endswith("(Error)")])

    def test_an_item_added_right_after_new_appears_with_batches_on_the_gui_thread(self):
        directory = harness.data_directory(self)
        table = TestTable(self.env, directory, 150, 120, 640, 480)
        join = self.run_hud([
            "GSKH:Directory\t" + harness.win_path(directory),
            "GSKH:PerformanceOption\t1",
            "!sleep 500",
            table_line(2, table.state["hwnd"]),
            statistic_line(7, 30, 40),
            "GSKH:WindowUpdater\t2\taddTableItem\t7\t0",
            "GSKH:WindowUpdater\t2\tshowTableItem\t7",
            "!sleep 6000",
            "!close",
            "!wait-exit 10000",
        ])
        self.wait_for(lambda: self.item_pixels(table, 30, 40) > 0, 20, "the statistic added right after new")
        self.assert_cover_over(table, 640, 480)
        run = join()
        self.assertEqual(run.returncode, 0, run.describe())
        log = harness.read_log(directory)
        self.assertTrue(any(line.thread == "Hud Main" and "addTableItem" in line.message for line in log),
                        "the batches ran on the GUI thread: %s" % [line.message for line in log])
        self.assertTrue(all(not line.category.endswith("(Error)") for line in log),
                        [line.message for line in log if line.category.endswith("(Error)")])

    def test_delete_removes_the_cover_and_a_second_new_replaces_it(self):
        directory = harness.data_directory(self)
        table = TestTable(self.env, directory, 250, 200, 640, 480)
        hwnd = table.state["hwnd"]
        join = self.run_hud([
            "GSKH:Directory\t" + harness.win_path(directory),
            table_line(1, hwnd),
            statistic_line(5, 10, 20),
            "GSKH:WindowUpdater\t1\taddTableItem\t5\t0",
            "GSKH:WindowUpdater\t1\tshowTableItem\t5",
            "!sleep 6000",
            # The same table id again: the first HUD and its cover go, the new one starts empty.
            table_line(1, hwnd),
            statistic_line(6, 200, 20),
            "GSKH:WindowUpdater\t1\taddTableItem\t6\t0",
            "GSKH:WindowUpdater\t1\tshowTableItem\t6",
            "!sleep 6000",
            "GSKH:WindowUpdater\t1\tdelete",
            "!sleep 6000",
            "!close",
            "!wait-exit 10000",
        ])
        self.wait_for(lambda: self.item_pixels(table, 10, 20) > 0, 20, "the first HUD's statistic")
        self.wait_for(lambda: self.item_pixels(table, 200, 20) > 0 and self.item_pixels(table, 10, 20) == 0, 15,
                      "the second HUD replacing the first")
        self.wait_for(lambda: len(cover_windows(self.env)) == 1, 5, "one cover after the second new")
        self.wait_for(lambda: cover_windows(self.env) == [], 15, "the cover going on delete")
        self.assertEqual(self.item_pixels(table, 200, 20), 0)
        run = join()
        self.assertEqual(run.returncode, 0, run.describe())
        log = harness.read_log(directory)
        self.assertEqual(sum(line.message.startswith("Creating cover object for 0x") for line in log), 2)
        self.assertTrue(all(line.category != "WUSC (Error)" for line in log))


if __name__ == "__main__":
    unittest.main()
