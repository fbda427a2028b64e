"""Tables that die under a working HUD: closed while their covers repaint busily, and a
table whose window handle turns invalid between two ticks while commands for it are
still coming. The HUD must shut only those covers down, keep the others painting,
write no error line for them, and exit cleanly."""

import threading
import time
import unittest

import harness
from hudsession import TableSession, TableTestCase, error_lines, statistic_line
from test_covers import cover_windows, is_item_blue

ITEMS_PER_TABLE = 150


RANGES = "0,30,255|30,60,65535|60,100,65280"


class DyingTableTest(TableTestCase):
    def setUp(self):
        self.directory = harness.data_directory(self)
        self.hud = TableSession(self.env)
        self.tables = []
        self.addCleanup(self.close_all)

    def close_all(self):
        self.hud.close()
        for table in self.tables:
            table.close()

    def add_table(self, table_id, x, y):
        """Starts a table, lays a busy HUD on it (ITEMS_PER_TABLE statistics); returns the table."""
        table = TableSession(self.env)
        self.tables.append(table)
        hwnd = table.start_table(x, y, 300, 200, title="Dying %d" % table_id)
        lines = ["GSKH:WindowUpdater\t%d\tnew\t%d\tStars\tsix\t0,0,300,200\t0" % (table_id, hwnd)]
        for n in range(ITEMS_PER_TABLE):
            ident = table_id * 1000 + n
            lines += [statistic_line(ident, n % 10 * 29, n // 10 * 13, ranges=RANGES),
                      "GSKH:WindowUpdater\t%d\taddTableItem\t%d\t0" % (table_id, ident),
                      "GSKH:WindowUpdater\t%d\tshowTableItem\t%d" % (table_id, ident)]
        self.hud.send(lines)
        return table

    def changes(self, table_ids, number):
        lines = []
        for table_id in table_ids:
            lines += ["GSKH:TableItemText\t%d\tsetText\t%d" % (table_id * 1000 + n, (number + n) % 100)
                      for n in range(ITEMS_PER_TABLE)]
            lines.append("GSKH:WindowUpdater\t%d\trefresh" % table_id)
        return lines

    def close_table(self, table):
        with table.control.open("a") as control:
            control.write("close\n")

    def test_tables_closed_while_their_covers_repaint(self):
        self.hud.start_hud("--quiet-pings", "--connect-timeout", "600000")
        self.hud.send(["GSKH:Directory\t" + harness.win_path(self.directory)])
        survivor = self.add_table(1, 20, 20)
        dying = [self.add_table(2 + i, 340 + (i % 2) * 320, 20 + (i // 2) * 260) for i in range(3)]
        self.hud.send(["!flush", "!echo laid"])
        self.hud.wait_for("echo laid", 600)

        # Changes for every table, as fast as the HUD takes them, while the tables close
        # one after another at moments that fall at different points of the covers' ticks.
        stop = threading.Event()

        def drive():
            number = 0
            while not stop.is_set():
                number += 1
                self.hud.send(self.changes(range(1, 5), number) + ["!flush", "!echo batch %d" % number])
                self.hud.wait_for("echo batch %d" % number, 120)

        driver = threading.Thread(target=drive, daemon=True)
        driver.start()
        for delay, table in zip((2.1, 1.35, 1.7), dying):
            time.sleep(delay)
            self.close_table(table)
        time.sleep(5)
        before = self.region(survivor)
        time.sleep(4)
        after = self.region(survivor)
        stop.set()
        driver.join(timeout=180)

        closed = [l for l in harness.read_log(self.directory) if "Table closed, shutting down." in l.message]
        self.assertEqual(len(closed), 3, "each closed table's HUD shuts down once")
        self.assertNotEqual(before, after, "the surviving table's cover stopped repainting")
        self.assertEqual(sum(c["mapped"] for c in cover_windows(self.env)), 1, "covers of closed tables stayed")
        self.hud.send(["!close", "!wait-exit 10000"])
        self.hud.wait_for("server exited with code 0", 60)
        self.assertEqual(error_lines(self.directory), [])

    def test_handle_invalid_between_two_ticks(self):
        self.hud.start_hud("--quiet-pings", "--connect-timeout", "600000")
        self.hud.send(["GSKH:Directory\t" + harness.win_path(self.directory)])
        self.add_table(1, 20, 20)
        doomed = self.add_table(2, 400, 20)
        self.hud.send(["!flush", "!echo laid"])
        self.hud.wait_for("echo laid", 600)
        dead_hwnd = doomed.hwnd

        # The window goes; before the cover's next tick the client still aims commands at
        # it, and lays a second HUD on the handle that is no window any more.
        self.close_table(doomed)
        doomed.table.wait(timeout=30)
        self.hud.send(self.changes([1, 2], 1) + [
            "GSKH:WindowUpdater\t2\tshowTableItem\t2003", "GSKH:WindowUpdater\t2\thideTableItem\t2004",
            "GSKH:WindowUpdater\t3\tnew\t%d\tStars\tsix\t0,0,300,200\t0" % dead_hwnd,
            statistic_line(3000, 5, 5), "GSKH:WindowUpdater\t3\taddTableItem\t3000\t0",
            "GSKH:WindowUpdater\t3\trefresh", "!flush", "!echo aimed"])
        self.hud.wait_for("echo aimed", 120)

        # A new table, which may get the dead window's slot, gets a cover of its own.
        fresh = self.add_table(4, 400, 300)
        self.hud.send(["GSKH:WindowUpdater\t4\trefresh", "!flush", "!sleep 3000", "!echo fresh"])
        self.hud.wait_for("echo fresh", 120)
        covers = [c for c in cover_windows(self.env) if c["mapped"]]
        self.assertEqual(len(covers), 2, "one cover each for the living tables: %r" % covers)
        shot = self.env.screenshot()
        x, y = fresh.client
        blue = sum(is_item_blue(shot.pixel(xx, yy)) for yy in range(y, y + 40) for xx in range(x, x + 120))
        self.assertGreater(blue, 0, "the new table's cover shows no statistic")
        self.hud.send(self.changes([1, 4], 2) + ["!close", "!wait-exit 10000"])
        self.hud.wait_for("server exited with code 0", 60)
        log = harness.read_log(self.directory)
        self.assertEqual(sum("Table closed, shutting down." in l.message for l in log), 1,
                         "the closed table's HUD shuts down once")
        # The HUD laid on the dead handle gets no cover: one error line with the system's
        # "invalid window handle", and its item is dropped at once instead of waiting.
        errors = error_lines(self.directory)
        self.assertEqual(len(errors), 1, errors)
        self.assertEqual(errors[0].category, "WindowCoverCreator (Error)")
        self.assertIn("GetLastError: 1400", errors[0].message)
        self.assertTrue(any("dropped (item 3000)" in l.message for l in log))

    def region(self, table):
        shot = self.env.screenshot()
        x, y = table.client
        return bytes(b for yy in range(y, y + 40) for xx in range(x, x + 120) for b in shot.pixel(xx, yy))


if __name__ == "__main__":
    unittest.main()
