"""The HUD beside the player's other windows: the stacking order of two overlapping
tables through every cover operation (creation, resize, hiding and showing, a
tooltip, a popup), read from the X server (`xwininfo -root -children`), and a frozen
table that must not delay another table's cover."""

import re
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import harness
from hudsession import TableSession, TableTestCase, error_lines
from pngfile import solid_png

TAB = "\t"
TOOLTIP = "Glimmerstack3TableTooltip"
POPUP = "Glimmerstack3TablePopup"
IMAGE_W, IMAGE_H = 40, 16
RED, BLUE, GREEN, VIOLET = (250, 20, 20), (20, 20, 250), (20, 240, 20), (200, 30, 200)


def command(*fields):
    return TAB.join(str(f) for f in fields)


def colour(rgb):
    r, g, b = rgb
    return r | g << 8 | b << 16


def image_item(item, image, x, y):
    """A text item showing only an image: its size does not depend on the fonts."""
    return [command("GSKH:TableItem", item, "new", "TableItemText", "t%d" % item, "", colour((255, 255, 255)),
                    colour((40, 40, 40)), "8,74,Tahoma,90,90,false", "%d,%d" % (x, y), "", "", -1, 0, ""),
            command("GSKH:TableItemText", item, "setText", "{IMG:Test/%s.png}" % image)]


def show(table_id, item):
    return [command("GSKH:WindowUpdater", table_id, "addTableItem", item, 0),
            command("GSKH:WindowUpdater", table_id, "showTableItem", item)]


def stacking(env):
    """The mapped top-level X windows, the top one first: [(title, x, y, w, h)]."""
    text = subprocess.run(["xwininfo", "-root", "-children"], env=env.env, capture_output=True, text=True,
                          timeout=60).stdout
    windows = []
    for line in text.splitlines():
        match = re.match(r'\s*(0x[0-9a-f]+) "([^"]*)":.*\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s', line + " ")
        if not match:
            continue
        info = subprocess.run(["xwininfo", "-id", match.group(1)], env=env.env, capture_output=True, text=True,
                              timeout=60).stdout
        if "IsViewable" not in info:
            continue
        w, h, x, y = map(int, match.groups()[2:])
        windows.append((match.group(2), x, y, w, h))
    return windows


class Tables:
    """Test tables, each with its control and info files; one HUD (through hudctl) over them."""

    def __init__(self, test, data):
        self.test = test
        self.data = data
        self.tables = {}
        self.hud = TableSession(test.env)
        test.addCleanup(self.close)

    def close(self):
        self.hud.close()
        for table in self.tables.values():
            table.close()

    def start(self, table_id, x, y, width, height, felt, title):
        table = TableSession(self.test.env)
        self.tables[table_id] = table
        table.start_table(x, y, width, height, "%02x%02x%02x" % felt, title)
        return table

    def control(self, table_id, line, report, timeout=30):
        """Sends the table a control line and waits for its state line."""
        table = self.tables[table_id]
        before = table.info.read_text(errors="replace").count(report + " ")
        with table.control.open("a") as control:
            control.write(line + "\n")
        deadline = time.monotonic() + timeout
        while table.info.read_text(errors="replace").count(report + " ") <= before:
            if time.monotonic() > deadline:
                self.test.fail("the table did not report %r after %r" % (report, line))
            time.sleep(0.05)

    def new_hud(self, table_id, width, height):
        hwnd = self.tables[table_id].hwnd
        return command("GSKH:WindowUpdater", table_id, "new", hwnd, "Test Poker", "default",
                       "%d,0,%d,%d" % (width, width, height), 0)


class StackingOrder(TableTestCase):
    """Table "Lower" lies under table "Upper", overlapping it; each has a HUD. "Upper"
    must stay over "Lower", and "Lower" must never be activated, whatever the covers do."""

    LOWER = (100, 100, 400, 300)
    UPPER = (300, 250, 400, 300)
    HOVER = (20, 20)    # on Lower, away from Upper
    OPENER = (20, 80)

    def setUp(self):
        self.data = Path(tempfile.mkdtemp(prefix="hud-e2e-zorder-"))
        self.addCleanup(shutil.rmtree, self.data, True)
        images = self.data / "Data" / "Images" / "Test"
        for name, rgb in (("red", RED), ("blue", BLUE), ("green", GREEN)):
            solid_png(images / ("%s.png" % name), IMAGE_W, IMAGE_H, rgb)
        self.tables = Tables(self, self.data)

    def x_order(self):
        """The tables, tooltips and popups as the X server stacks them, the top one first. Wine
        raises an X window only when its window goes to the top of the Z-order, so the X server
        shows where the tables are, not where a cover went below the top: that a cover sits
        directly above its own table is shown by the Windows tests and the native ones."""
        return [title for title, _, _, _, _ in stacking(self.env) if title in ("Lower", "Upper", TOOLTIP, POPUP)]

    def assert_stacked(self, step, extra=()):
        """The upper table over the lower one, extra windows (top first) over everything."""
        expected = list(extra) + ["Upper", "Lower"]
        # The order settles within a cover tick; then it must be exactly this.
        deadline = time.monotonic() + 5
        while self.x_order() != expected and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual(self.x_order(), expected, step)

    def activations(self, table_id):
        text = self.tables.tables[table_id].info.read_text(errors="replace")
        return len(re.findall(r"^activated ", text, re.M))

    def test_tables_keep_their_order_through_every_cover_operation(self):
        lower = self.tables.start(1, *self.LOWER, (0x20, 0x80, 0x40), "Lower")
        self.tables.start(2, *self.UPPER, (0x20, 0x40, 0x80), "Upper")
        self.assertEqual(self.x_order(), ["Upper", "Lower"], "the later table starts on top")
        lower_activations = self.activations(1)

        hud = self.tables.hud
        hud.start_hud("--quiet-pings")
        # Without the window-position setting a resize raises the cover.
        lines = [command("GSKH:Directory", harness.win_path(self.data)), command("GSKH:AdjustWindowPos", "false"),
                 self.tables.new_hud(1, 400, 300), self.tables.new_hud(2, 400, 300), "!sleep 500"]
        lines += image_item(11, "red", *self.HOVER) + [command("GSKH:TableItem", 11, "setToolTip", "VPIP 23")]
        lines += image_item(12, "green", *self.OPENER) + image_item(14, "blue", 0, 0)
        lines += [command("GSKH:TableItem", 13, "new", "TableItemGroup", "g13", 1, 6, "false", colour(VIOLET), 14),
                  command("GSKH:TableItem", 15, "new", "TableItemPopup"),
                  command("GSKH:TableItem", 15, "setPopup", 13),
                  command("GSKH:TableItem", 12, "setPopup", 15)]
        lines += image_item(21, "blue", 20, 20)
        lines += show(1, 11) + show(1, 12) + show(2, 21)
        hud.send(lines + [command("GSKH:WindowUpdater", 1, "refresh"), command("GSKH:WindowUpdater", 2, "refresh"),
                          "!flush", "!echo laid"])
        hud.wait_for("echo laid", 180)
        self.assert_stacked("both covers created")

        self.tables.control(1, "resize 380 280", "resize")
        time.sleep(1.5)  # the next tick resizes the cover
        self.assert_stacked("the lower table resized: its cover resized and raised")
        self.tables.control(1, "resize 400 300", "resize")
        time.sleep(1.5)
        self.assert_stacked("and back")

        # The upper table minimised and restored: its cover hides and shows again.
        self.tables.control(2, "minimise", "minimise")
        time.sleep(1.5)
        self.assertEqual(self.x_order(), ["Upper", "Lower"], "the upper table minimised")
        self.tables.control(2, "restore", "restore")
        time.sleep(1.5)
        self.assert_stacked("the upper table restored: its cover shown again")

        # A tooltip on the lower table opens over everything.
        self.env.xdotool("mousemove", lower.client[0] + self.HOVER[0] + 10, lower.client[1] + self.HOVER[1] + 8)
        self.assert_stacked("a tooltip on the lower table", extra=[TOOLTIP])
        self.env.xdotool("mousemove", 5, 5)
        time.sleep(3)  # the tooltip closes; its X window is withdrawn about 2 s later

        # A popup of the lower table's cover, also over everything.
        self.env.xdotool("mousemove", lower.client[0] + self.OPENER[0] + 10, lower.client[1] + self.OPENER[1] + 8)
        time.sleep(0.3)
        self.env.xdotool("click", 1)
        self.assert_stacked("a popup on the lower table", extra=[POPUP])

        self.assertEqual(self.activations(1), lower_activations, "the lower table was activated")
        self.assertEqual(error_lines(self.data), [])


class FrozenTable(TableTestCase):
    """One table stops taking its messages for 12 s. Meanwhile another table's cover
    must go on repainting, following its table and taking new items, at its usual pace."""

    FROZEN = (40, 60, 300, 200)
    LIVELY = (420, 60, 300, 200)

    def setUp(self):
        self.data = Path(tempfile.mkdtemp(prefix="hud-e2e-frozen-"))
        self.addCleanup(shutil.rmtree, self.data, True)
        images = self.data / "Data" / "Images" / "Test"
        for name, rgb in (("red", RED), ("blue", BLUE), ("green", GREEN)):
            solid_png(images / ("%s.png" % name), IMAGE_W, IMAGE_H, rgb)
        self.tables = Tables(self, self.data)

    def pixel_of(self, point):
        return self.env.screenshot().pixel(*point)

    def wait_pixel(self, point, rgb, timeout, what):
        """Seconds until the screen shows rgb at point."""
        start = time.monotonic()
        while self.pixel_of(point) != rgb:
            if time.monotonic() - start > timeout:
                self.fail("%s: not within %.1f s (pixel %s)" % (what, timeout, self.pixel_of(point)))
            time.sleep(0.05)
        return time.monotonic() - start

    def lay_out(self, *frozen_lines):
        """The frozen and the lively table, a HUD over each with a red statistic (item 11 on
        the frozen one, 21 on the lively one) drawn."""
        frozen = self.tables.start(1, *self.FROZEN, (0x20, 0x80, 0x40), "Frozen")
        lively = self.tables.start(2, *self.LIVELY, (0x20, 0x40, 0x80), "Lively")
        hud = self.tables.hud
        hud.start_hud("--quiet-pings")
        lines = [command("GSKH:Directory", harness.win_path(self.data)), self.tables.new_hud(1, 300, 200),
                 self.tables.new_hud(2, 300, 200), "!sleep 500", *frozen_lines]
        lines += image_item(11, "red", 20, 20) + image_item(21, "red", 20, 20)
        lines += show(1, 11) + show(2, 21)
        hud.send(lines + [command("GSKH:WindowUpdater", 1, "refresh"), command("GSKH:WindowUpdater", 2, "refresh"),
                          "!flush", "!echo laid"])
        hud.wait_for("echo laid", 180)
        self.wait_pixel(self.at(lively, 20, 20), RED, 5, "the lively table's statistic")
        self.wait_pixel(self.at(frozen, 20, 20), RED, 5, "the frozen table's statistic")
        return frozen, lively, hud

    @staticmethod
    def at(table, x, y):
        """A point inside the image of an item at (x, y): the item is the image and 2 pixels around it."""
        return table.client[0] + x + 12, table.client[1] + y + 8

    def test_a_frozen_table_delays_no_other_cover(self):
        frozen, lively, hud = self.lay_out()
        at = self.at

        # The same changes before the freeze, for comparison.
        baseline = []
        for image in ("blue", "red", "blue", "red"):
            hud.send([command("GSKH:TableItemText", 21, "setText", "{IMG:Test/%s.png}" % image),
                      command("GSKH:WindowUpdater", 2, "refresh"), "!flush"])
            baseline.append(self.wait_pixel(at(lively, 20, 20), BLUE if image == "blue" else RED, 3,
                                            "the lively cover repainting before the freeze"))

        hang_s = 12
        self.tables.control(1, "hang %d" % hang_s, "hanging")
        timings = []
        # The frozen table's thread takes no message for 12 s; the system calls it
        # hung after 5 s without one. Changes for the lively table all along:
        for round_number, image in enumerate(("blue", "green", "blue")):
            hud.send([command("GSKH:TableItemText", 21, "setText", "{IMG:Test/%s.png}" % image),
                      command("GSKH:WindowUpdater", 2, "refresh"), "!flush"])
            rgb = {"blue": BLUE, "green": GREEN, "red": RED}[image]
            timings.append(("repaint %d" % round_number, self.wait_pixel(at(lively, 20, 20), rgb, 3,
                                                                         "the lively cover repainting")))
            time.sleep(0.5)
        # A new item on the lively table, and one on the frozen table's cover too.
        item = image_item(22, "green", 120, 100) + show(2, 22) + [command("GSKH:WindowUpdater", 2, "refresh")]
        item += image_item(12, "blue", 120, 100) + show(1, 12) + [command("GSKH:WindowUpdater", 1, "refresh")]
        hud.send(item + ["!flush"])
        timings.append(("new item", self.wait_pixel(at(lively, 120, 100), GREEN, 3, "a new item on the lively cover")))
        self.wait_pixel(at(frozen, 120, 100), BLUE, 3, "a new item on the frozen table's cover")
        # The lively table moves; its cover follows.
        self.tables.control(2, "move 440 300", "move")
        lively.client = (440, 300)
        timings.append(("follow", self.wait_pixel(at(lively, 20, 20), BLUE, 3, "the lively cover following")))
        # The table reports "hang" when its thread takes messages again.
        self.assertNotIn("\nhang hwnd=", frozen.info.read_text(errors="replace"),
                         "all of it while the table was frozen: %s" % timings)

        # The frozen table answers again; both lines come once.
        self.tables.control(1, "where", "where", timeout=hang_s + 30)
        time.sleep(3.5)  # the HUD asks at most every 2 s, at its next tick
        log = [line.message for line in harness.read_log(self.data) if line.category == "WindowUpdaterServer"]
        hung = [m for m in log if "is not responding" in m]
        answered = [m for m in log if "is responding again" in m]
        self.assertEqual(len(hung), 1, log)
        self.assertEqual(len(answered), 1, log)
        self.assertIn("Table window 0x%08x" % frozen.hwnd, hung[0])
        self.assertIn("Table window 0x%08x" % frozen.hwnd, answered[0])
        self.assertEqual(error_lines(self.data), [])
        print("frozen table: lively cover repaints before the freeze (s): %s; while frozen: %s"
              % (", ".join("%.2f" % t for t in baseline), ", ".join("%s %.2f" % t for t in timings)))

    def test_a_table_frozen_before_its_cover_is_shown_delays_no_other_cover(self):
        """A HUD made for a table that is not answering: showing its cover must not wait
        for the table, so the other table's cover goes on; once the table answers
        again, its cover shows."""
        frozen = self.tables.start(1, *self.FROZEN, (0x20, 0x80, 0x40), "Frozen")
        lively = self.tables.start(2, *self.LIVELY, (0x20, 0x40, 0x80), "Lively")
        hud = self.tables.hud
        hud.start_hud("--quiet-pings")
        hud.send([command("GSKH:Directory", harness.win_path(self.data)), self.tables.new_hud(2, 300, 200),
                  *image_item(21, "red", 20, 20), *show(2, 21), command("GSKH:WindowUpdater", 2, "refresh"),
                  "!flush", "!echo laid"])
        hud.wait_for("echo laid", 180)
        self.wait_pixel(self.at(lively, 20, 20), RED, 5, "the lively table's statistic")
        hang_s = 12
        self.tables.control(1, "hang %d" % hang_s, "hanging")
        hud.send([self.tables.new_hud(1, 300, 200), *image_item(11, "green", 20, 20), *show(1, 11),
                  command("GSKH:WindowUpdater", 1, "refresh"), "!flush"])
        time.sleep(1.5)  # the frozen table's cover is made and asked to show
        timings = []
        for image in ("blue", "red", "blue"):
            hud.send([command("GSKH:TableItemText", 21, "setText", "{IMG:Test/%s.png}" % image),
                      command("GSKH:WindowUpdater", 2, "refresh"), "!flush"])
            timings.append(self.wait_pixel(self.at(lively, 20, 20), BLUE if image == "blue" else RED, 3,
                                           "the lively cover repainting while the other table is frozen"))
        self.assertNotIn("\nhang hwnd=", frozen.info.read_text(errors="replace"),
                         "all of it while the table was frozen: %s" % timings)
        self.tables.control(1, "where", "where", timeout=hang_s + 30)
        self.wait_pixel(self.at(frozen, 20, 20), GREEN, 5, "the cover of the table that answers again")

    def test_the_menu_and_a_drag_on_a_frozen_tables_cover_delay_no_other_cover(self):
        """The player opens the frozen table's menu, chooses from it and drags an item on its
        cover while the other table's cover goes on repainting. (Wine ties no input state
        across threads, so the wait these would cause on Windows cannot happen here: this
        shows that the menu and the drag work on a frozen table, and what the HUD says.)"""
        icon = VIOLET
        solid_png(self.data / "Data" / "Images" / "Icons" / "hud_main.png", 16, 16, icon)
        menu_at = (250, 6)
        frozen, lively, hud = self.lay_out(command("GSKH:WindowUpdater", 1, "setMenuItemPos", "%d,%d" % menu_at))
        at = self.at
        icon_point = (frozen.client[0] + menu_at[0] + 8, frozen.client[1] + menu_at[1] + 8)
        self.wait_pixel(icon_point, icon, 5, "the frozen table's menu icon")

        hang_s = 25
        self.tables.control(1, "hang %d" % hang_s, "hanging")
        # The HUD sees the table hung once the system calls it so (5 s without a message).
        deadline = time.monotonic() + 15
        while not any("is not responding" in line.message for line in harness.read_log(self.data)):
            self.assertLess(time.monotonic(), deadline, "the HUD never saw the table hung")
            time.sleep(0.2)

        # The menu of the frozen table's cover, opened with the left button.
        menu_point = (icon_point[0] + 30, icon_point[1] + 12)
        before = self.pixel_of(menu_point)
        self.env.xdotool("mousemove", *icon_point)
        time.sleep(0.3)
        self.env.xdotool("click", 1)
        timings = [("menu", self.wait_change(menu_point, before, 5, "the frozen table's menu opens"))]
        # While it is open, the other cover takes changes and a new item.
        for image in ("blue", "green"):
            hud.send([command("GSKH:TableItemText", 21, "setText", "{IMG:Test/%s.png}" % image),
                      command("GSKH:WindowUpdater", 2, "refresh"), "!flush"])
            timings.append(("repaint", self.wait_pixel(at(lively, 20, 20), BLUE if image == "blue" else GREEN, 3,
                                                       "the lively cover repainting with the menu open")))
        hud.send(image_item(22, "blue", 120, 100) + show(2, 22) + [command("GSKH:WindowUpdater", 2, "refresh"),
                                                                   "!flush"])
        timings.append(("new item", self.wait_pixel(at(lively, 120, 100), BLUE, 3, "a new item on the lively cover")))
        # The first entry, chosen with the keyboard, reaches the client for the frozen table.
        for key in ("Down", "Return"):
            self.env.xdotool("key", key)
            time.sleep(0.3)
        deadline = time.monotonic() + 10
        while "1\tWindowUpdater\tconfig" not in hud.received():
            self.assertLess(time.monotonic(), deadline, "the menu's choice never reached the client")
            time.sleep(0.1)

        # A right-button drag of the frozen table's statistic: reported, and moved.
        start = at(frozen, 20, 20)
        self.env.xdotool("mousemove", *start)
        time.sleep(0.3)
        self.env.xdotool("mousedown", 3)
        for step in range(1, 5):
            self.env.xdotool("mousemove", start[0] + 5 * step, start[1] + 5 * step)
            time.sleep(0.15)
        self.env.xdotool("mouseup", 3)
        deadline = time.monotonic() + 10
        while "11\tTableItem\tsetPosition\t40,40" not in hud.received():
            self.assertLess(time.monotonic(), deadline, "the drag's last position never reached the client: %r"
                            % hud.received())
            time.sleep(0.1)
        self.wait_pixel(at(frozen, 40, 40), RED, 5, "the dragged statistic where it was dropped")
        self.assertNotIn("\nhang hwnd=", frozen.info.read_text(errors="replace"),
                         "all of it while the table was frozen: %s" % timings)
        log = [line.message for line in harness.read_log(self.data) if line.category == "WindowUpdaterServer"]
        self.assertEqual(len([m for m in log if "the drag goes on without the pointer capture" in m]), 1, log)
        self.assertEqual(error_lines(self.data), [])
        print("frozen table's menu and drag: %s" % ", ".join("%s %.2f" % t for t in timings))

    def wait_change(self, point, before, timeout, what):
        """Seconds until the screen at point no longer shows before."""
        start = time.monotonic()
        while self.pixel_of(point) == before:
            if time.monotonic() - start > timeout:
                self.fail("%s: not within %.1f s" % (what, timeout))
            time.sleep(0.05)
        return time.monotonic() - start
