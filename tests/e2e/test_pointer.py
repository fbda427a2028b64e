"""The player uses the HUD with the pointer: tooltips on hover, popups on click,
right-button drags with their reports to the client, and clicks that pass through
the cover's transparent parts to the table. One HUD over a test table under Wine,
driven with xdotool; windows are found by their titles in the X tree, pixels read
from screenshots. Items are image texts, whose sizes do not depend on the fonts."""

import re
import shutil
import tempfile
import time
import unittest
from pathlib import Path

import harness
from hudsession import TableSession, TableTestCase, x_windows
from pngfile import solid_png

TAB = "\t"
TABLE_X, TABLE_Y, TABLE_W, TABLE_H = 100, 100, 640, 480
FELT = (0x20, 0x80, 0x40)
MARGIN = 50
TICK_S = 1.0
# An image text is its image plus 4 each way, its background around it.
IMAGE_W, IMAGE_H = 40, 16
ITEM_W, ITEM_H = IMAGE_W + 4, IMAGE_H + 4
RED, GREEN, BLUE, YELLOW, ORANGE = (250, 20, 20), (20, 240, 20), (20, 20, 250), (250, 240, 20), (250, 150, 20)
POPUP_A, POPUP_B = (200, 30, 200), (30, 200, 200)
BACK = (40, 40, 40)

# Layout positions (the table is at its reference size, so layout = client).
HOVER = (40, 40)
OPENER_A = (40, 100)
OPENER_B = (40, 160)
DRAGGED = (300, 240)
DROPPED = (300, 320)
EMPTY = (500, 420)  # no item there: the cover is transparent

TOOLTIP = "VPIP 23 PFR 17"


def colour(rgb):
    r, g, b = rgb
    return r | g << 8 | b << 16


def command(*fields):
    return TAB.join(str(f) for f in fields)


def image_item(item, image, x, y):
    return [command("GSKH:TableItem", item, "new", "TableItemText", "t%d" % item, "", colour((255, 255, 255)),
                    colour(BACK), "8,74,Tahoma,90,90,false", "%d,%d" % (x, y), "", "", -1, 0, ""),
            command("GSKH:TableItemText", item, "setText", "{IMG:Test/%s.png}" % image)]


def show(item):
    return [command("GSKH:WindowUpdater", 1, "addTableItem", item, 0),
            command("GSKH:WindowUpdater", 1, "showTableItem", item)]


def popup(popup_id, group_id, child_id, back):
    """A popup item whose content is a group (of one statistic) with its own background."""
    return [command("GSKH:TableItem", group_id, "new", "TableItemGroup", "g%d" % group_id, 1, 6, "false",
                    colour(back), child_id),
            command("GSKH:TableItem", popup_id, "new", "TableItemPopup"),
            command("GSKH:TableItem", popup_id, "setPopup", group_id)]


def windows_titled(env, title):
    """Mapped X windows with this title: [(x, y, w, h)]."""
    return [(w["x"], w["y"], w["w"], w["h"]) for w in x_windows(env, title) if w["mapped"]]


class PointerOnCovers(TableTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.data = Path(tempfile.mkdtemp(prefix="hud-e2e-pointer-"))
        cls.addClassCleanup(shutil.rmtree, cls.data, True)
        images = cls.data / "Data" / "Images" / "Test"
        for name, rgb in (("red", RED), ("green", GREEN), ("blue", BLUE), ("yellow", YELLOW), ("orange", ORANGE)):
            solid_png(images / ("%s.png" % name), IMAGE_W, IMAGE_H, rgb)
        cls.session = TableSession(cls.env)
        cls.addClassCleanup(cls.session.close)
        cls.session.start_table(TABLE_X, TABLE_Y, TABLE_W, TABLE_H, "%02x%02x%02x" % FELT)
        cls.session.start_hud("--quiet-pings")
        cls.session.send(cls.script(cls.session.hwnd, harness.win_path(cls.data)))
        cls.session.wait_for("echo pointer-ready", 180)
        time.sleep(3 * TICK_S)  # the cover repaints at its next tick

    @staticmethod
    def script(hwnd, data):
        lines = [command("GSKH:Directory", data), command("GSKH:Base", 0),
                 command("GSKH:WindowUpdater", 1, "new", hwnd, "Test Poker", "default",
                         "%d,0,%d,%d" % (TABLE_W, TABLE_W, TABLE_H), 0), "!sleep 500"]
        lines += image_item(1, "red", *HOVER)
        lines.append(command("GSKH:TableItem", 1, "setToolTip", TOOLTIP))
        lines += image_item(2, "green", *OPENER_A) + image_item(12, "blue", 0, 0) + popup(10, 11, 12, POPUP_A)
        lines.append(command("GSKH:TableItem", 2, "setPopup", 10))
        lines += image_item(3, "yellow", *OPENER_B) + image_item(22, "orange", 0, 0) + popup(20, 21, 22, POPUP_B)
        lines.append(command("GSKH:TableItem", 3, "setPopup", 20))
        lines += image_item(4, "blue", *DRAGGED) + image_item(5, "orange", *DROPPED)
        for item in (1, 2, 3, 4, 5):
            lines += show(item)
        return lines + [command("GSKH:WindowUpdater", 1, "refresh"), "!echo pointer-ready"]

    # -- helpers ---------------------------------------------------------------------------

    def screen(self, x, y):
        return TABLE_X + x, TABLE_Y + y

    def move(self, x, y):
        self.env.xdotool("mousemove", x, y)

    def wait_for(self, predicate, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = predicate()
            if value:
                return value
            time.sleep(0.1)
        self.fail("%s: not within %.1f s" % (what, timeout))

    def log(self, category):
        return [line.message for line in harness.read_log(self.data) if line.category == category]

    def received_since(self, count):
        return self.session.received()[count:]

    def drag(self, start, points):
        """A right-button drag from a screen point through the given points."""
        self.move(*start)
        time.sleep(0.3)
        self.env.xdotool("mousedown", 3)
        time.sleep(0.2)
        for point in points:
            self.move(*point)
            time.sleep(0.15)
        self.env.xdotool("mouseup", 3)
        time.sleep(0.5)

    def positions_of(self, item, lines):
        prefix = "%d\tTableItem\tsetPosition\t" % item
        return [tuple(map(int, line[len(prefix):].split(","))) for line in lines if line.startswith(prefix)]

    def table_clicks(self):
        text = self.session.info.read_text(errors="replace")
        return re.findall(r"click left at=(-?\d+),(-?\d+)", text)

    # -- checks ------------------------------------------------------------------------------

    def test_hover_opens_the_tooltip_next_to_the_pointer_and_leaving_closes_it(self):
        px, py = self.screen(HOVER[0] + 10, HOVER[1] + 8)
        self.move(px, py)
        # 300 ms at rest, then the next tick of the cover and of the main frame. The X
        # server may still show the window at its creation size (10 x 10) for a moment.
        tips = self.wait_for(lambda: [t for t in windows_titled(self.env, "Glimmerstack3TableTooltip")
                                      if t[2] > 10 or t[3] > 10], 4 * TICK_S, "the tooltip window at its size")
        self.assertEqual(len(tips), 1, tips)
        x, y, w, h = tips[0]
        self.assertEqual(x, px)
        self.assertGreater(y, py, "below the pointer")
        self.assertLess(y, py + 40)
        self.assertGreater(w, 20)
        self.assertGreater(h, 10)
        self.assertIn("Creating new tip: " + TOOLTIP, self.log("WindowToolTip"))
        shot = self.env.screenshot()
        frame, inside = shot.pixel(x, y), shot.pixel(x + 1, y + 1)
        self.assertEqual(inside, (255, 255, 255), "a white box")
        self.assertNotEqual(frame, inside, "with a frame")

        # Off the item: the tooltip's 100 ms timer closes it. Without a window
        # manager the X server takes about 2 s more to withdraw a destroyed window.
        self.move(*self.screen(*EMPTY))
        self.wait_for(lambda: "Closing Tooltip" in self.log("WindowToolTip"), 1.0, "the tooltip closing")
        self.wait_for(lambda: not windows_titled(self.env, "Glimmerstack3TableTooltip"), 5.0,
                      "the tooltip window going")

    def test_a_click_opens_the_popup_a_second_replaces_it_and_a_click_elsewhere_closes_it(self):
        for opener, back in ((OPENER_A, POPUP_A), (OPENER_B, POPUP_B)):
            px, py = self.screen(opener[0] + 5, opener[1] + 5)
            self.move(px, py)
            time.sleep(0.2)
            self.env.xdotool("click", 1)
            # The group: spacing 6 around the statistic, which is drawn inside. The X
            # server may still show the window at its creation size for a moment.
            size = (ITEM_W + 12, ITEM_H + 6)
            popups = self.wait_for(
                lambda: [p for p in windows_titled(self.env, "Glimmerstack3TablePopup")
                         if p[2:] == size and self.env.screenshot().pixel(p[0] + 1, p[1] + 1) == back],
                4 * TICK_S, "the popup showing its group at the group's size")
            self.assertEqual(len(windows_titled(self.env, "Glimmerstack3TablePopup")), 1, "one popup at a time")
            x, y, w, h = popups[0]
            self.assertEqual((x, y), (px, py), "opened at the pointer")
            shot = self.env.screenshot()
            self.assertEqual(shot.pixel(x + 6 + 2 + 5, y + 6 + 2 + 5), BLUE if back == POPUP_A else ORANGE)
        self.assertIn("Popup found.  Open.", self.log("WindowUpdaterServer"))

        clicks = len(self.table_clicks())
        self.move(*self.screen(*EMPTY))
        time.sleep(0.2)
        self.env.xdotool("click", 1)
        self.wait_for(lambda: not windows_titled(self.env, "Glimmerstack3TablePopup"), 5.0,
                      "the popup closing on a click elsewhere")
        self.wait_for(lambda: len(self.table_clicks()) > clicks, 2.0, "the click reaching the table")

    def test_a_click_on_a_transparent_part_of_the_cover_reaches_the_table(self):
        before = len(self.table_clicks())
        self.move(*self.screen(EMPTY[0] - 20, EMPTY[1] - 10))
        time.sleep(0.2)
        self.env.xdotool("click", 1)
        clicks = self.wait_for(lambda: self.table_clicks()[before:], 3.0, "the table's click report")
        self.assertEqual(clicks[-1], (str(EMPTY[0] - 20), str(EMPTY[1] - 10)))

    def test_a_right_drag_reports_every_move_and_moves_the_item(self):
        seen = len(self.session.received())
        start = self.screen(DRAGGED[0] + 2, DRAGGED[1] + 2)
        self.drag(start, [(start[0] + 10 * step, start[1] + 5 * step) for step in range(1, 5)])
        final = (DRAGGED[0] + 40, DRAGGED[1] + 20)
        # Waits for the last report itself: the earlier ones may arrive a tick before it.
        self.wait_for(lambda: final in self.positions_of(4, self.received_since(seen)), 3.0, "the last position")
        positions = self.positions_of(4, self.received_since(seen))
        self.assertGreaterEqual(len(positions), 3, positions)
        self.assertEqual(positions[-1], final)
        self.assertIn("Item right clicked", self.log("WindowUpdaterServer"))
        nx, ny = self.screen(*final)
        self.wait_for(lambda: self.env.screenshot().pixel(nx + 5, ny + 5) == BLUE, 3.0, "the item at its new place")
        shot = self.env.screenshot()
        self.assertNotEqual(shot.pixel(*self.screen(DRAGGED[0] + 5, DRAGGED[1] + 5)), BLUE, "and not at the old")

    def test_a_drop_past_the_covers_edge_snaps_back_and_reports_the_correction(self):
        seen = len(self.session.received())
        start = self.screen(DROPPED[0] + 2, DROPPED[1] + 2)
        # Far left of the cover (which starts 50 pixels left of the table): the item
        # would keep less than 5 pixels on it.
        self.drag(start, [(start[0] - 150, start[1]), (start[0] - 300, start[1]), (5, start[1])])
        self.wait_for(lambda: (-MARGIN, DROPPED[1]) in self.positions_of(5, self.received_since(seen)), 3.0,
                      "the corrected position")
        all_positions = self.positions_of(5, self.received_since(seen))
        self.assertEqual(all_positions[-1], (-MARGIN, DROPPED[1]), all_positions)
        self.assertLess(min(p[0] for p in all_positions), -MARGIN, "the moves went past the edge first")
        time.sleep(0.5)
        shot = self.env.screenshot()
        x, y = self.screen(-MARGIN, DROPPED[1])
        self.assertEqual(shot.pixel(x + 5, y + 5), ORANGE, "pulled back whole against the left edge")
        self.assertEqual(shot.pixel(x + IMAGE_W - 5, y + 5), ORANGE)


if __name__ == "__main__":
    unittest.main()
