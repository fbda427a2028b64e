"""How the HUD feels at the table: changes that show at once, a cover glued to a
dragged table, clicks that leave the table active, a table handle taken over by
another program. Timings are measured by bench/wine_feel.py; these tests check
the behaviour, with waits bounded far above the timings."""

import time
import unittest

try:
    import harness
    import test_covers
    from test_covers import MARGIN, TestTable, cover_windows, table_line
except ImportError as missing:
    raise unittest.SkipTest("no end-to-end harness: %s" % missing)

TABLE_TITLE = "Cover Test Table"


def ranged_statistic_line(item_id, x, y):
    """A text item whose digits are red up to 50 and yellow above, on the item blue."""
    return ("GSKH:TableItem\t%d\tnew\tTableItemText\tvpip\t11\t16777215\t16711680\t10,74,Arial,90,92,false"
            "\t%d,%d\t\t%%\t0\t0\t0,50,255|51,100,65535" % (item_id, x, y))


def activation_events(table):
    return [r["event"] for r in table.reports() if r["event"] in ("activated", "deactivated")]


class FeelTest(unittest.TestCase):
    setUpClass = classmethod(test_covers.CoverTest.setUpClass.__func__)
    run_hud = test_covers.CoverTest.run_hud
    wait_for = test_covers.CoverTest.wait_for
    item_pixels = test_covers.CoverTest.item_pixels
    the_cover = test_covers.CoverTest.the_cover
    assert_cover_over = test_covers.CoverTest.assert_cover_over

    def test_changes_show_and_clicks_leave_the_table_active(self):
        directory = harness.data_directory(self)
        table = TestTable(self.env, directory, 200, 150, 640, 480)
        box = (table.state["x"] + 14, table.state["y"] + 22, 28, 10)
        toggle = " ".join("GSKH:TableItemText\\t5\\tsetText\\t%d|GSKH:WindowUpdater\\t1\\trefresh" % value
                          for value in (88, 11))
        join = self.run_hud([
            "GSKH:Directory\t" + harness.win_path(directory),
            table_line(1, table.state["hwnd"]),
            ranged_statistic_line(5, 10, 20),
            "GSKH:WindowUpdater\t1\taddTableItem\t5\t0",
            "GSKH:WindowUpdater\t1\tshowTableItem\t5",
            "!sleep 4000",
            # Every "refresh" after a new text changes the screen (or the script fails).
            "!measure-pixels 6 300 %d %d %d %d %s" % (box + (toggle,)),
            "!sleep 8000",
            "!close",
            "!wait-exit 10000",
        ])
        self.wait_for(lambda: self.item_pixels(table, 10, 20) > 0, 20, "the statistic on the cover")

        # The table is made active by a click on its own pixels; a click on an item
        # of the cover leaves it active (and the keyboard with it).
        try:
            self.env.xdotool("mousemove", table.state["x"] + 400, table.state["y"] + 300)
            self.env.xdotool("click", 1)
            self.wait_for(lambda: activation_events(table)[-1:] == ["activated"], 5, "the table active after its click")
            clicked = len(activation_events(table))
            for _ in range(2):
                self.env.xdotool("mousemove", table.state["x"] + 15, table.state["y"] + 25)
                self.env.xdotool("click", 1)
            time.sleep(1.0)
            self.assertEqual(activation_events(table)[clicked:], [], "a click on an item took the activation")
            # (The cover's window styles, which keep it out of the taskbar and the window
            # switcher, are checked by the Windows tests: without a window manager the X
            # server shows no such state.)
        finally:
            run = join()
        self.assertEqual(run.returncode, 0, run.describe())
        self.assertTrue(run.info("pixels"), run.describe())
        log = harness.read_log(directory)
        self.assertTrue(all(not line.category.endswith("(Error)") for line in log),
                        [line.message for line in log if line.category.endswith("(Error)")])

    def test_a_background_change_alone_shows_at_its_refresh(self):
        # The black-box runs' statistic: a text that is no number, white on red, and
        # its background pixel at the item's top-left + (1, 1).
        directory = harness.data_directory(self)
        table = TestTable(self.env, directory, 200, 150, 640, 480)
        pixel = (table.state["x"] + 451, table.state["y"] + 61)
        toggle = " ".join("GSKH:TableItemText\\t11\\tsetBack\\t%d|GSKH:WindowUpdater\\t1\\trefresh" % value
                          for value in (16711680, 255))
        join = self.run_hud([
            "GSKH:Directory\t" + harness.win_path(directory),
            table_line(1, table.state["hwnd"]),
            "GSKH:TableItem\t11\tnew\tTableItemText\tback\tMMMM\t16777215\t255\t9,74,Arial,90,92,false\t450,60"
            "\t\t\t-1\t0\t",
            "GSKH:WindowUpdater\t1\taddTableItem\t11\t0",
            "GSKH:WindowUpdater\t1\tshowTableItem\t11",
            "!sleep 2000",
            # Each trial is one batch of the change and its refresh; hudctl fails the
            # script when the pixel does not change (its figure: bench/wine_feel.py).
            "!measure-pixels 3 2000 %d %d 1 1 %s" % (pixel + (toggle,)),
            "!sleep 6000",
            "!close",
            "!wait-exit 10000",
        ])
        try:
            # Three trials: red to blue, back, and blue again, which stays.
            self.wait_for(lambda: test_covers.is_item_blue(self.env.screenshot().pixel(*pixel)), 60,
                          "the background blue")
        finally:
            run = join()
        self.assertEqual(run.returncode, 0, run.describe())
        self.assertTrue(run.info("pixels"), run.describe())

    def test_the_cover_stays_with_a_dragged_table(self):
        directory = harness.data_directory(self)
        table = TestTable(self.env, directory, 100, 100, 640, 480)
        join = self.run_hud([
            "GSKH:Directory\t" + harness.win_path(directory),
            table_line(1, table.state["hwnd"]),
            test_covers.statistic_line(5, 10, 20),
            "GSKH:WindowUpdater\t1\taddTableItem\t5\t0",
            "GSKH:WindowUpdater\t1\tshowTableItem\t5",
            "!sleep 20000",
            "!close",
            "!wait-exit 10000",
        ])
        try:
            self.wait_for(lambda: self.item_pixels(table, 10, 20) > 0, 20, "the statistic on the cover")
            self.assert_cover_over(table, 640, 480)

            # A drag of two seconds: a small move every 40 ms, as a pointer drag gives.
            seen = set()
            start = time.monotonic()
            step = 0
            with table.control.open("a") as control:
                while time.monotonic() - start < 2.0:
                    step += 1
                    control.write("move %d %d\n" % (100 + 4 * step, 100 + 2 * step))
                    control.flush()
                    time.sleep(0.04)
                    covers = cover_windows(self.env)
                    if covers:
                        seen.add((covers[0]["x"], covers[0]["y"]))
            final = (100 + 4 * step - MARGIN, 100 + 2 * step - MARGIN)
            self.wait_for(lambda: [(c["x"], c["y"]) for c in cover_windows(self.env)] == [final], 5,
                          "the cover in place after the drag")
            self.assertGreaterEqual(len(seen), 5, "the cover followed during the drag, not only after it: %s"
                                    % sorted(seen))
            self.wait_for(lambda: test_covers.count_pixels(self.env.screenshot(), test_covers.ITEM_RGB,
                                                           final[0] + MARGIN + 10, final[1] + MARGIN + 20, 40,
                                                           14) > 0, 5, "the statistic after the drag")
        finally:
            run = join()
        self.assertEqual(run.returncode, 0, run.describe())


if __name__ == "__main__":
    unittest.main()
