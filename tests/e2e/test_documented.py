"""What the protocol page promises a tracker about things it could only find out by
trying, checked on the real program under Wine: where the menu icon starts and when
it shows, where the notes icon draws, which markup a text given to "new" reads, and
that a refused process id leaves the rest of its batch running."""

import shutil
import tempfile
import time
import unittest
from pathlib import Path

import harness
from hudsession import TableSession, TableTestCase
from pngfile import solid_png
from test_items import colour, command

TABLE_X, TABLE_Y, TABLE_W, TABLE_H = 120, 90, 640, 480
FELT = (0x20, 0x80, 0x40)
ICON_RGB = (230, 120, 20)      # the menu icon, 16 x 16
NO_NOTES_RGB = (20, 200, 220)  # the notes icon without notes, 16 x 16
IMAGE_RGB = (240, 20, 240)     # an image a text given to "new" names
BACK = (10, 10, 150)
WHITE = (255, 255, 255)


def text_item(item, text, x, y):
    return command("GSKH:TableItem", item, "new", "TableItemText", "t%d" % item, text, colour(WHITE), colour(BACK),
                   "20,74,Tahoma,90,92,false", "%d,%d" % (x, y), "", "", -1, 0, "")


def show(item):
    return [command("GSKH:WindowUpdater", 1, "addTableItem", item, 0),
            command("GSKH:WindowUpdater", 1, "showTableItem", item),
            command("GSKH:WindowUpdater", 1, "refresh")]


class DocumentedOnScreen(TableTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.data = Path(tempfile.mkdtemp(prefix="hud-e2e-documented-"))
        cls.addClassCleanup(shutil.rmtree, cls.data, True)
        images = cls.data / "Data" / "Images"
        solid_png(images / "Icons" / "hud_main.png", 16, 16, ICON_RGB)
        solid_png(images / "Hud" / "notes-n.png", 16, 16, NO_NOTES_RGB)
        solid_png(images / "Hud" / "notes-y.png", 16, 16, NO_NOTES_RGB)
        solid_png(images / "Test" / "a.png", 12, 12, IMAGE_RGB)
        session = TableSession(cls.env)
        try:
            session.start_table(TABLE_X, TABLE_Y, TABLE_W, TABLE_H, "%02x%02x%02x" % FELT)
            session.start_hud("--quiet-pings")
            # The menu's centring width (200) differs from the client width (640).
            session.send([command("GSKH:Directory", harness.win_path(cls.data)),
                          command("GSKH:WindowUpdater", 1, "new", session.hwnd, "Test Poker", "default",
                                  "200,0,%d,%d" % (TABLE_W, TABLE_H), 0),
                          # A colour tag given to "new" is read.
                          text_item(10, "{CLR:ff0000}88", 20, 100)] + show(10) + ["!echo one-item"])
            session.wait_for("echo one-item", 180)
            time.sleep(3)  # the cover repaints within a second
            cls.one_item = cls.env.screenshot()
            session.send([command("GSKH:TableItem", 11, "new", "TableItemNoteEditor"),
                          command("GSKH:TableItem", 11, "setPosition", "300,200")] + show(11) +
                         # The image form given to "new" shows no image.
                         [text_item(12, "{IMG:Test/a.png}", 20, 200)] + show(12) + ["!echo three-items"])
            session.wait_for("echo three-items", 60)
            time.sleep(3)
            cls.three_items = cls.env.screenshot()
        finally:
            session.close()

    @staticmethod
    def box(shot, colour_wanted, left, top, width, height):
        """The bounding box (x0, y0, x1, y1) in layout coordinates of the pixels of one colour, or None."""
        hits = [(x, y) for y in range(top, top + height) for x in range(left, left + width)
                if shot.pixel(TABLE_X + x, TABLE_Y + y) == colour_wanted]
        if not hits:
            return None
        return min(x for x, _ in hits), min(y for _, y in hits), max(x for x, _ in hits), max(y for _, y in hits)

    def test_the_menu_icon_starts_hidden_and_shows_centred_on_the_client_width(self):
        self.assertIsNone(self.box(self.one_item, ICON_RGB, 0, 0, TABLE_W, 40),
                          "with one item of its own the table shows no menu icon")
        icon = self.box(self.three_items, ICON_RGB, 0, 0, TABLE_W, 40)
        self.assertIsNotNone(icon, "with two items besides it the menu icon shows")
        # 640 / 2 - 16 / 2 = 312, one pixel down: the client width, not the 200 of "new".
        self.assertEqual(icon, (312, 1, 327, 16))

    def test_the_notes_icon_draws_two_pixels_right_of_and_below_its_position(self):
        self.assertEqual(self.box(self.three_items, NO_NOTES_RGB, 290, 190, 40, 40), (302, 202, 317, 217))

    def test_a_text_given_to_new_reads_its_colour_tag_but_not_the_image_form(self):
        area = [self.one_item.pixel(TABLE_X + x, TABLE_Y + y) for y in range(100, 140) for x in range(20, 80)]
        self.assertIn(BACK, area)
        self.assertGreater(len([p for p in area if p[0] > 200 and p[1] < 60 and p[2] < 60]), 10,
                           "the colour tag draws the text red")
        self.assertNotIn(WHITE, area, "the text colour of the line gave way to the tag")
        self.assertIsNone(self.box(self.three_items, IMAGE_RGB, 10, 190, 80, 60), "no image from new's text")
        self.assertEqual(self.three_items.pixel(TABLE_X + 20, TABLE_Y + 200), BACK)


class DocumentedInTheLog(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        reason = harness.requires_programs("GlimmerstackHud.exe", "hudctl.exe")
        if reason:
            raise unittest.SkipTest(reason)
        cls.env = harness.environment()

    def test_a_refused_process_id_leaves_the_rest_of_its_batch_running(self):
        directory = harness.data_directory(self)
        # hudctl writes consecutive lines into the area together: one batch.
        run = self.env.hudctl(["GSKH:Directory\t" + harness.win_path(directory), "!flush",
                               "GSKH:Process\t1", "GSKH:Base\t5", "GSKH:Close", "!flush", "!sleep 500",
                               "!close", "!wait-exit 10000"])
        self.assertEqual(run.returncode, 0, run.describe())
        messages = [(line.category, line.message) for line in harness.read_log(directory)]
        refused = [i for i, (category, message) in enumerate(messages)
                   if category == "IPCServer (Error)" and message.startswith("Process 1 is not the client's process")]
        self.assertEqual(len(refused), 1, messages)
        after = messages[refused[0] + 1:]
        self.assertIn(("IPCServer", "NOT executed: GSKH:Process\t1"), after)
        self.assertIn(("IPCServer", "Successfully executed: GSKH:Base\t5"), after)
        self.assertIn(("IPCServer", "Closing"), after)


if __name__ == "__main__":
    unittest.main()
