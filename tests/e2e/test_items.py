"""The items as a player sees them: one HUD over a test table under Wine, checked on
screenshots of the virtual display. Text pixel widths depend on the fonts, so text
checks look for colours inside an item's rectangle; images (image texts, cards) have
exact sizes and are checked at exact pixels."""

import shutil
import tempfile
import time
import unittest
from pathlib import Path

import harness
from hudsession import TableSession, TableTestCase
from pngfile import solid_png, write_png

TAB = "\t"
TABLE_X, TABLE_Y, TABLE_W, TABLE_H = 100, 100, 640, 480
FELT = (0x20, 0x80, 0x40)

CARD_W, CARD_H = 20, 28
RESULTS_GREY = (60, 60, 60)
# Item colours without a zero channel: the opacity pass lifts every channel to at least 1.
RED, GREEN, BLUE, YELLOW = (250, 20, 20), (20, 240, 20), (20, 20, 250), (250, 240, 20)
MAGENTA, CYAN = (240, 20, 240), (20, 230, 230)
NUMBER_BACK = (10, 10, 160)


def colour(rgb):
    """The client's colour integer: lowest byte red."""
    r, g, b = rgb
    return r | g << 8 | b << 16


def card_rgb(rank, suit):
    return (40 + rank * 15, 30 + suit * 60, 200)


def command(*fields):
    return TAB.join(str(f) for f in fields)


def text_item(item, text, fore, back, font, x, y, decimals=-1, align=0, ranges=""):
    return command("GSKH:TableItem", item, "new", "TableItemText", "t%d" % item, text, colour(fore), colour(back),
                   font, "%d,%d" % (x, y), "", "", decimals, align, ranges)


def show(item):
    return [command("GSKH:WindowUpdater", 1, "addTableItem", item, 0),
            command("GSKH:WindowUpdater", 1, "showTableItem", item)]


class ItemsOnScreen(TableTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.data = Path(tempfile.mkdtemp(prefix="hud-e2e-items-"))
        cls.addClassCleanup(shutil.rmtree, cls.data, True)
        cls.make_images(cls.data)
        cls.session = TableSession(cls.env)
        try:
            cls.session.start_table(TABLE_X, TABLE_Y, TABLE_W, TABLE_H, "%02x%02x%02x" % FELT)
            cls.session.start_hud("--quiet-pings")
            cls.session.send(cls.script(cls.session.hwnd, harness.win_path(cls.data)))
            cls.session.wait_for("echo items-ready", 180)
            time.sleep(4)  # the cover's timer repaints within a second of "refresh"
            cls.shot = cls.env.screenshot()
        finally:
            cls.session.close()

    @staticmethod
    def make_images(data):
        images = data / "Data" / "Images"
        write_png(images / "Hud" / "cards-4.png", 13 * CARD_W, 4 * CARD_H,
                  lambda x, y: (*card_rgb(x // CARD_W, y // CARD_H), 255))
        solid_png(images / "Hud" / "results.png", 2 * CARD_W - 1, 14, RESULTS_GREY)
        solid_png(images / "Test" / "a.png", 20, 10, RED)
        solid_png(images / "Test" / "b.png", 10, 10, GREEN)
        solid_png(images / "Test" / "c.png", 14, 6, BLUE)
        solid_png(images / "Test" / "d.png", 30, 8, YELLOW)
        write_png(images / "Test" / "halves.png", 16, 8,
                  lambda x, y: (*MAGENTA, 255) if x < 8 else (*CYAN, 255))

    @staticmethod
    def script(hwnd, data):
        grey = (40, 40, 40)
        lines = [
            command("GSKH:Directory", data),
            command("GSKH:Base", 0),
            command("GSKH:WindowUpdater", 1, "new", hwnd, "Test Poker", "default",
                    "%d,0,%d,%d" % (TABLE_W, TABLE_W, TABLE_H), 0),
            "!sleep 500",
            # A number coloured by its range on a blue background.
            text_item(10, "", (255, 255, 255), NUMBER_BACK, "20,74,Tahoma,90,92,false", 20, 20, 1,
                      ranges="0,20,%d|20,50,%d" % (colour((0, 255, 0)), colour((255, 0, 0)))),
            command("GSKH:TableItemText", 10, "setText", "23.45"),
            # The infinity sign, and a symbol that does not exist.
            text_item(11, "{SYM:infinite}", (255, 255, 255), (0, 0, 0), "28,74,Tahoma,90,90,false", 20, 80),
            text_item(12, "{SYM:heart}", (255, 255, 255), (0, 0, 0), "28,74,Tahoma,90,90,false", 120, 80),
            # Cards of the last hand with the amount won and lost.
            command("GSKH:TableItem", 13, "new", "TableItemCards", "20,150", "false"),
            command("GSKH:TableItemCards", 13, "setCards", "Ah,Kd", "12"),
            command("GSKH:TableItem", 14, "new", "TableItemCards", "100,150", "false"),
            command("GSKH:TableItemCards", 14, "setCards", "2c,Ts", "-3.5"),
            # A grid of image texts: columns shared by the rows, the third child right-aligned.
        ]
        for item, image, align in ((20, "a", 0), (21, "b", 0), (23, "c", 512), (24, "d", 0)):
            lines.append(text_item(item, "", (255, 255, 255), grey, "8,74,Tahoma,90,90,false", 0, 0, align=align))
            lines.append(command("GSKH:TableItemText", item, "setText", "{IMG:Test/%s.png}" % image))
        lines += [
            command("GSKH:TableItem", 22, "new", "TableItemGroupNL"),
            command("GSKH:TableItem", 25, "new", "TableItemGroup", "grid", 2, 2, "false", colour(grey),
                    "20,21,22,23,24"),
            command("GSKH:TableItem", 25, "setPosition", "250,20"),
            # An image text on its own.
            text_item(26, "", (255, 255, 255), grey, "8,74,Tahoma,90,90,false", 400, 20),
            command("GSKH:TableItemText", 26, "setText", "{IMG:Test/halves.png:50}"),
            # A separator line as long as an int allows: drawn to the cover's edge, and
            # no slower than a short one.
            command("GSKH:TableItem", 27, "new", "TableItemHorzLine", colour(CYAN), colour(MAGENTA)),
            command("GSKH:TableItem", 27, "setSize", "2147483647,1"),
            command("GSKH:TableItem", 27, "setPosition", "20,300"),
        ]
        for item in (10, 11, 12, 13, 14, 25, 26, 27):
            lines += show(item)
        lines += [command("GSKH:WindowUpdater", 1, "refresh"), "!echo items-ready"]
        return lines

    # -- helpers ---------------------------------------------------------------------------

    def assertTransparent(self, pixel):
        """A cover pixel outside every item: the table shows through it, or, where Wine
        has no compositor for windows with per-pixel alpha (the 64-bit Wine on a bare X
        server), black. Item pixels are never pure black: the opacity pass lifts them to 1."""
        self.assertIn(pixel, (FELT, (0, 0, 0)))

    def at(self, x, y):
        """The screen pixel at layout point (x, y)."""
        return self.shot.pixel(TABLE_X + x, TABLE_Y + y)

    def pixels(self, left, top, width, height):
        return [self.at(x, y) for y in range(top, top + height) for x in range(left, left + width)]

    def box_of(self, left, top, width, height, test):
        """The bounding box (x0, y0, x1, y1) of the pixels that pass test, or None."""
        hits = [(x, y) for y in range(top, top + height) for x in range(left, left + width) if test(self.at(x, y))]
        if not hits:
            return None
        xs, ys = [p[0] for p in hits], [p[1] for p in hits]
        return min(xs), min(ys), max(xs), max(ys)

    # -- checks ------------------------------------------------------------------------------

    def test_coloured_number_on_its_background(self):
        self.assertEqual(self.at(20, 20), NUMBER_BACK)  # the item's corner: its background
        self.assertTransparent(self.at(19, 20))  # just outside: the table
        area = self.pixels(20, 20, 90, 45)
        red = [p for p in area if p[0] > 200 and p[1] < 60 and p[2] < 60]
        white = [p for p in area if min(p) > 200]
        self.assertGreater(len(red), 20, "the range colour draws the number")
        self.assertEqual(white, [], "the range colour replaces the foreground")

    def test_infinity_sign_is_drawn(self):
        white = lambda p: min(p) > 180
        box = self.box_of(20, 80, 80, 60, white)
        self.assertIsNotNone(box, "the infinity sign left no ink")
        width, height = box[2] - box[0] + 1, box[3] - box[1] + 1
        self.assertGreater(width, height, "an infinity sign is wider than tall: %r" % (box,))
        # An unknown symbol draws nothing but its 2 x 2 background.
        self.assertIsNone(self.box_of(118, 78, 60, 50, white))
        self.assertEqual(self.at(120, 80), (1, 1, 1))  # black is lifted to 1 by the opacity pass
        self.assertTransparent(self.at(122, 80))

    def test_cards_with_result_line(self):
        # Two cards overlapping by a pixel, cut from the sheet by rank and suit.
        self.assertEqual(self.at(20 + 5, 150 + 5), card_rgb(12, 2))  # Ah
        self.assertEqual(self.at(20 + CARD_W - 1, 150 + 5), card_rgb(11, 1))  # Kd covers Ah's last column
        self.assertEqual(self.at(20 + 2 * CARD_W - 2, 150 + CARD_H - 1), card_rgb(11, 1))
        self.assertTransparent(self.at(20 + 2 * CARD_W - 1, 150 + 5))
        # The result line below: the strip, with the amount in green for a win and red for a loss.
        self.assertEqual(self.at(20, 150 + CARD_H), RESULTS_GREY)
        strip = self.pixels(20, 150 + CARD_H, 2 * CARD_W - 1, 14)
        greenish = [p for p in strip if p[1] > 110 and p[0] < 40 and p[2] < 40]
        self.assertGreater(len(greenish), 3, "no green amount on the result line")
        loss = self.pixels(100, 150 + CARD_H, 2 * CARD_W - 1, 14)
        reddish = [p for p in loss if p[0] > 110 and p[1] < 40 and p[2] < 40]
        self.assertGreater(len(reddish), 3, "no red amount on the result line")
        self.assertEqual(self.at(100 + 5, 150 + 5), card_rgb(0, 0))  # 2c
        self.assertEqual(self.at(100 + CARD_W + 5, 150 + 5), card_rgb(8, 3))  # Ts

    def test_grid_in_columns(self):
        # Image texts measure as the image plus 4 and draw it at (x - 1, y + 1). Columns
        # 24 and 34 wide, rows 14 and 12 high, spacing 2: a (2,2), b (28,2), c right-aligned
        # in its column at (8,18), d (28,18); the group is 64 x 32.
        gx, gy = 250, 20
        sizes = {RED: (20, 10), GREEN: (10, 10), BLUE: (14, 6), YELLOW: (30, 8)}
        expected = {(2 - 1, 2 + 1): RED, (28 - 1, 2 + 1): GREEN, (8 - 1, 18 + 1): BLUE, (28 - 1, 18 + 1): YELLOW}
        for (x, y), rgb in expected.items():
            w, h = sizes[rgb]
            with self.subTest(rgb=rgb):
                self.assertEqual(self.at(gx + x, gy + y), rgb)
                self.assertEqual(self.at(gx + x + w - 1, gy + y + h - 1), rgb)
                self.assertNotEqual(self.at(gx + x + w, gy + y), rgb)
        self.assertEqual(self.at(gx, gy), (40, 40, 40))
        self.assertEqual(self.at(gx + 63, gy + 31), (40, 40, 40))
        self.assertTransparent(self.at(gx + 64, gy + 31))
        self.assertTransparent(self.at(gx + 63, gy + 32))

    def test_image_text(self):
        # The image (its opacity suffix dropped) at (x - 1, y + 1) on the item's background.
        self.assertEqual(self.at(400, 20), (40, 40, 40))
        # Its first column lies left of the item's rectangle, outside the opacity pass.
        self.assertEqual(self.at(400, 21), MAGENTA)
        self.assertEqual(self.at(406, 28), MAGENTA)
        self.assertEqual(self.at(407, 21), CYAN)
        self.assertEqual(self.at(414, 28), CYAN)
        self.assertEqual(self.at(415, 21), (40, 40, 40))
        self.assertEqual(self.at(419, 31), (40, 40, 40))  # 16 x 8 plus 4
        self.assertTransparent(self.at(420, 31))

    def test_a_line_as_long_as_an_int_reaches_the_cover_edge(self):
        self.assertTransparent(self.at(19, 300))
        for x in (20, 21, 300, TABLE_W - 1):
            self.assertEqual(self.at(x, 300), CYAN, x)
        self.assertTransparent(self.at(20, 301))


if __name__ == "__main__":
    unittest.main()
