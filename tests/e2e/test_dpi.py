"""Text sized for the screen's DPI: the prefix's LogPixels at 96, 120, 144 and 192 in turn.
Wine answers every DPI question with its one system value, so this proves the wiring
from the system's answer to the fonts, the text and the cover's place; the choice of a
DPI per table is proven natively (tests/unit/overlay/TableDpiTest.cpp)."""

import re
import shutil
import tempfile
import time
import unittest
from pathlib import Path

import harness
from hudsession import TableSession, TableTestCase, x_windows

TABLE_X, TABLE_Y, TABLE_W, TABLE_H = 120, 110, 640, 480
FELT = (0x20, 0x80, 0x40)
BACK = (10, 10, 160)       # the statistic's background
MARGIN = 50
COVER_TITLE = "Glimmerstack3TableCover"
# Laid out for half the table's client size: positions double on the screen.
LAYOUT_X, LAYOUT_Y = 60, 50
# A 10-point statistic: its character height is 10 * dpi / 72 pixels, rounded.
CASES = ((96, 13), (120, 17), (144, 20), (192, 27))
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"


def colour(rgb):
    r, g, b = rgb
    return r | g << 8 | b << 16


def is_back(pixel):
    return all(abs(a - b) <= 2 for a, b in zip(pixel, BACK))


def is_ink(pixel):
    # White text, anti-aliased or not: well above the background in every channel.
    return min(pixel) >= 128


def item_box(shot, client):
    """The statistic's background rectangle (x, y, w, h) on the screen, searched around
    where the layout puts it; None when it is not there."""
    points = [(x, y) for y in range(client[1], client[1] + TABLE_H // 2)
              for x in range(client[0], client[0] + TABLE_W // 2) if is_back(shot.pixel(x, y))]
    if not points:
        return None
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def ink_rows(shot, box):
    x, y, w, h = box
    return sum(1 for row in range(y, y + h) if any(is_ink(shot.pixel(col, row)) for col in range(x, x + w)))


class TextFollowsTheDpi(TableTestCase):
    """One run per DPI, made once; the tests below read what each showed."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.results = {}
        try:
            for dpi, _ in CASES:
                cls.results[dpi] = cls.run_at(dpi)
        finally:
            # The prefix is shared with the other end-to-end tests: back to the default.
            cls.env._quiet(["wine", "reg", "delete", DESKTOP_KEY, "/v", "LogPixels", "/f"], timeout=120)

    @classmethod
    def run_at(cls, dpi):
        """One HUD over one table with the prefix at this DPI: what the screen, the
        X server and the log showed."""
        cls.env._quiet(["wine", "reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                        "/f"], timeout=120)
        directory = Path(tempfile.mkdtemp(prefix="hud-e2e-dpi-"))
        cls.addClassCleanup(shutil.rmtree, directory, True)
        session = TableSession(cls.env)
        try:
            # The test table is DPI-unaware, as many poker clients: Windows would stretch it
            # to its monitor's scale, so its monitor's DPI is the one its text is made for.
            session.start_table(TABLE_X, TABLE_Y, TABLE_W, TABLE_H, "%02x%02x%02x" % FELT)
            session.start_hud("--quiet-pings")
            session.send([
                "GSKH:Directory\t" + harness.win_path(directory),
                "GSKH:WindowUpdater\t1\tnew\t%d\tTest Poker\tdefault\t%d,0,%d,%d\t0"
                % (session.hwnd, TABLE_W // 2, TABLE_W // 2, TABLE_H // 2),
                "!sleep 500",
                "GSKH:TableItem\t5\tnew\tTableItemText\tvpip\tHE\t%d\t%d\t10,74,Tahoma,90,90,false\t%d,%d\t\t\t-1\t0\t"
                % (0xFFFFFF, colour(BACK), LAYOUT_X, LAYOUT_Y),
                "GSKH:WindowUpdater\t1\taddTableItem\t5\t0",
                "GSKH:WindowUpdater\t1\tshowTableItem\t5",
                "GSKH:WindowUpdater\t1\trefresh",
                "!echo dpi-ready",
            ])
            session.wait_for("echo dpi-ready", 180)
            shot = None
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                time.sleep(1)
                shot = cls.env.screenshot()
                if item_box(shot, session.client):
                    break
            return {"client": session.client, "shot": shot, "covers": x_windows(cls.env, COVER_TITLE),
                    "log": harness.read_log(directory), "table": session.hwnd}
        finally:
            session.close()


    def test_fonts_are_made_for_the_dpi(self):
        for dpi, height in CASES:
            with self.subTest(dpi=dpi):
                made = [line.message for line in self.results[dpi]["log"] if line.category == "GdiFonts"
                        and line.message.startswith('"Tahoma" 10 pt')]
                self.assertEqual(made, ['"Tahoma" 10 pt at %d DPI: character height %d px, cell height %s px'
                                        % (dpi, height, re.search(r"cell height (\d+)", made[0]).group(1))
                                        if made else None], made)

    def test_the_log_names_each_covers_dpi_once(self):
        for dpi, _ in CASES:
            with self.subTest(dpi=dpi):
                result = self.results[dpi]
                lines = [line.message for line in result["log"] if "is shown at" in line.message]
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("Table 0x%08x is shown at %d DPI" % (result["table"], dpi), lines[0])

    def test_the_text_grows_with_the_dpi_where_the_layout_puts_it(self):
        inks = {}
        for dpi, _ in CASES:
            with self.subTest(dpi=dpi):
                result = self.results[dpi]
                client = result["client"]
                box = item_box(result["shot"], client)
                self.assertIsNotNone(box, "the statistic on the screen")
                # The position scales with the table's client size (twice the layout) at every DPI.
                self.assertEqual(box[:2], (client[0] + 2 * LAYOUT_X, client[1] + 2 * LAYOUT_Y), box)
                inks[dpi] = ink_rows(result["shot"], box)
                self.assertGreater(box[3], inks[dpi], "the background holds the text")
        # The capital letters' ink grows in the ratio of the character heights, within a
        # pixel of hinting. The largest size gives the ratio with the least rounding in it.
        largest_dpi, largest_height = CASES[-1]
        ratio = inks[largest_dpi] / largest_height
        for dpi, height in CASES:
            with self.subTest(dpi=dpi):
                self.assertLessEqual(abs(inks[dpi] - ratio * height), 1,
                                     "ink rows %s for character heights %s" % (inks, dict(CASES)))

    def test_the_cover_lies_exactly_over_the_client_area(self):
        for dpi, _ in CASES:
            with self.subTest(dpi=dpi):
                result = self.results[dpi]
                client = result["client"]
                covers = [(c["x"], c["y"], c["w"], c["h"]) for c in result["covers"] if c["mapped"]]
                self.assertEqual(covers, [(client[0] - MARGIN, client[1] - MARGIN, TABLE_W + 2 * MARGIN,
                                           TABLE_H + 2 * MARGIN)])


if __name__ == "__main__":
    unittest.main()
