"""The table menu and the notes icon as a player uses them, on the real program under
Wine: xdotool clicks the menu icon and chooses entries, hovers and clicks a notes icon,
and the test reads the lines the client received and the HUD's log.

Two tables: an ordinary one, whose menu is the system pop-up menu (chosen here with the
keyboard, whose geometry does not depend on the installed fonts), and an "OnGame" one,
whose pointer is also polled by the mouse monitor and whose menu is the HUD's own flat
menu window (found on the screen by its frame and chosen with the pointer)."""

import base64
import re
import shutil
import tempfile
import time
import unittest
from pathlib import Path

import harness
from hudsession import TableSession, TableTestCase, error_lines, x_windows
from pngfile import solid_png, write_png

TAB = "\t"
TABLE_X, TABLE_Y, TABLE_W, TABLE_H = 140, 120, 600, 420
FELT = (0x20, 0x80, 0x40)
ICON_RGB = (30, 90, 220)
NOTES_RGB, NO_NOTES_RGB = (250, 220, 30), (150, 150, 150)
MENU_AT = (292, 6)    # the menu icon's place (16 x 16), layout coordinates
NOTES_AT = (40, 300)  # the notes icon's place (18 x 18)
NOTES_ITEM = 30
TREAT_AS_6_AND_2 = 0x18
OUT = Path(__file__).resolve().parents[2] / "out"


def command(*fields):
    return TAB.join(str(f) for f in fields)


def b64(text):
    return base64.b64encode(text.encode()).decode()


class MenuSession:
    """One table with a HUD: the menu icon, three hands for review and a notes icon."""

    def __init__(self, test_class, client_name):
        self.env = harness.environment()
        self.data = Path(tempfile.mkdtemp(prefix="hud-e2e-menu-"))
        test_class.addClassCleanup(shutil.rmtree, self.data, True)
        images = self.data / "Data" / "Images"
        solid_png(images / "Icons" / "hud_main.png", 16, 16, ICON_RGB)
        solid_png(images / "Hud" / "notes-y.png", 16, 16, NOTES_RGB)
        solid_png(images / "Hud" / "notes-n.png", 16, 16, NO_NOTES_RGB)
        self.session = TableSession(self.env)
        test_class.addClassCleanup(self.session.close)
        self.session.start_table(TABLE_X, TABLE_Y, TABLE_W, TABLE_H, "%02x%02x%02x" % FELT)
        self.session.start_hud("--quiet-pings")
        self.session.send([
            command("GSKH:Directory", harness.win_path(self.data)),
            command("GSKH:Base", 0),
            command("GSKH:WindowUpdater", 1, "new", self.session.hwnd, client_name, "default",
                    "%d,0,%d,%d" % (TABLE_W, TABLE_W, TABLE_H), TREAT_AS_6_AND_2),
            "!sleep 500",
            command("GSKH:WindowUpdater", 1, "hand", "101", "AhKd2c", "", "Ann:12"),
            command("GSKH:WindowUpdater", 1, "hand", "102", "", "", ""),
            command("GSKH:WindowUpdater", 1, "hand", "103", "Td9d8s", "big", '"Bob & Co":40;Cy:2'),
            command("GSKH:TableItem", NOTES_ITEM, "new", "TableItemNoteEditor"),
            command("GSKH:TableItem", NOTES_ITEM, "setPosition", "%d,%d" % NOTES_AT),
            command("GSKH:TableItemNoteEditor", NOTES_ITEM, "setNotes", "Bob", b64("calls light") + ";" + b64("bluffs")),
            command("GSKH:WindowUpdater", 1, "addTableItem", NOTES_ITEM, 0),
            command("GSKH:WindowUpdater", 1, "showTableItem", NOTES_ITEM),
            command("GSKH:WindowUpdater", 1, "setMenuItemPos", "%d,%d" % MENU_AT),
            command("GSKH:WindowUpdater", 1, "refresh"),
            "!echo menu-ready",
        ])
        self.session.wait_for("echo menu-ready", 180)
        self.wait_until(lambda: self.shot_at(MENU_AT[0] + 8, MENU_AT[1] + 8) == ICON_RGB, "the menu icon is drawn")

    # -- the screen and the pointer ------------------------------------------------------

    def screen(self, x, y):
        """A table client point on the screen, where the table is now: under Wine without
        a window manager, a table that a click activates may move (it gains a frame)."""
        reports = re.findall(r"client=(-?\d+),(-?\d+)", self.session.info.read_text(errors="replace"))
        cx, cy = map(int, reports[-1]) if reports else self.session.client
        return cx + x, cy + y

    def shot_at(self, x, y):
        return self.env.screenshot().pixel(*self.screen(x, y))

    def move(self, x, y):
        self.env.xdotool("mousemove", x, y)

    def click_layout(self, x, y):
        self.move(*self.screen(x, y))
        time.sleep(0.3)
        self.env.xdotool("click", 1)

    def keys(self, *names):
        for name in names:
            self.env.xdotool("key", name)
            time.sleep(0.3)

    def save(self, name):
        """Keeps a screenshot of the table and its surroundings in out/ to look at."""
        shot = self.env.screenshot()
        left, top = TABLE_X - 60, TABLE_Y - 60
        width, height = min(TABLE_W + 300, shot.width - left), min(TABLE_H + 200, shot.height - top)
        OUT.mkdir(exist_ok=True)
        write_png(OUT / name, width, height, lambda x, y: (*shot.pixel(left + x, top + y), 255))
        return shot

    # -- what the client and the log saw ------------------------------------------------

    def received(self):
        return self.session.received()

    def wait_until(self, test, what, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if test():
                return
            time.sleep(0.2)
        raise AssertionError("timed out: %s\nreceived: %r" % (what, self.received()))

    def wait_received(self, line, count=1, timeout=15):
        self.wait_until(lambda: self.received().count(line) >= count, "the client receives %r" % line, timeout)
        time.sleep(0.5)  # a second, unwanted copy would come within this
        return self.received().count(line)

    def log_text(self):
        path = self.data / "GlimmerstackHud.log"
        return path.read_bytes().decode("latin-1") if path.is_file() else ""

    def log(self, category, fragment=""):
        return [l.message for l in harness.read_log(self.data) if l.category == category and fragment in l.message]


class PopupMenuOnATable(TableTestCase):
    """The system pop-up menu of an ordinary table, and its notes icon."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.hud = MenuSession(cls, "Test Poker")

    def open_menu(self):
        self.hud.click_layout(MENU_AT[0] + 8, MENU_AT[1] + 8)
        time.sleep(1.0)

    def test_menu_choices_reach_the_client(self):
        hud = self.hud
        self.open_menu()
        shot = hud.save("e2e-menu-popup.png")
        # The menu opens at the pointer: its top-left corner is no longer the table's felt.
        px, py = hud.screen(MENU_AT[0] + 8, MENU_AT[1] + 8)
        self.assertNotEqual(shot.pixel(px + 20, py + 10), FELT, "no menu at the pointer")
        hud.keys("Down", "Return")  # the first entry
        self.assertEqual(hud.wait_received("1\tWindowUpdater\tconfig"), 1)

        self.open_menu()
        hud.keys("t", "Down", "Return")  # "&Treat as" opens with its first entry lit; the second
        self.assertEqual(hud.wait_received("1\tWindowUpdater\ttreatAs\t2"), 1)

        self.open_menu()
        hud.keys("Up", "Right", "Return")  # the last sub-menu, the hands newest first: the first
        self.assertEqual(hud.wait_received("1\tWindowUpdater\tmarkHand\t103"), 1)

        self.open_menu()
        hud.keys("Escape")  # dismissed: nothing is sent
        time.sleep(1.0)
        sent = [line for line in hud.received() if "WindowUpdater" in line]
        self.assertEqual(sent, ["1\tWindowUpdater\tconfig", "1\tWindowUpdater\ttreatAs\t2",
                                "1\tWindowUpdater\tmarkHand\t103"])

    def test_notes_icon_shows_notes_and_asks_for_the_editor(self):
        hud = self.hud
        x, y = NOTES_AT[0] + 9, NOTES_AT[1] + 9
        hud.move(*hud.screen(x, y))
        # The tooltip's text, notes one per line, is logged as the tooltip opens.
        tip = "Creating new tip: Notes on Bob:\n* calls light\n* bluffs"
        hud.wait_until(lambda: tip in hud.log_text(), "the notes tooltip opens", timeout=10)
        hud.save("e2e-notes-tooltip.png")
        hud.env.xdotool("click", 1)
        self.assertEqual(hud.wait_received("%d\tTableItem\tnotes" % NOTES_ITEM), 1)


class MenuWindowOnAPolledTable(TableTestCase):
    """An "OnGame" table: the flat menu window, and the mouse monitor's polled pointer."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.hud = MenuSession(cls, "OnGame Poker")

    LABELS = ["Configure Statistics", "Save Layout", "Reset", "-", "Show Last Hand", "-", "Treat as 6 Max",
              "Treat as 2 Max", "-", "Treat as Normal", "-", "Mark for Review: 103", "Mark for Review: 102",
              "Mark for Review: 101"]

    def open_menu(self):
        """Clicks the icon and finds the menu window on the screen: it opens with its
        top-left corner at the pointer, framed by a one-pixel line. Returns its corner
        and the height of one entry's text."""
        hud = self.hud
        launches = len(hud.log("TableItemServerMenu", "Launching menu"))
        px, py = hud.screen(MENU_AT[0] + 8, MENU_AT[1] + 8)
        hud.click_layout(MENU_AT[0] + 8, MENU_AT[1] + 8)
        hud.wait_until(lambda: len(hud.log("TableItemServerMenu", "Launching menu")) > launches and
                       len(hud.log("WindowMenu", "Menu created")) >= len(hud.log("TableItemServerMenu", "Launching menu")),
                       "the menu window opens")
        hud.move(px - 40, py + 60)  # off the menu, so that nothing is highlighted
        time.sleep(0.6)
        shot = hud.env.screenshot()
        # Inside the frame, along its top and left edges, only the menu's background shows.
        inside = shot.pixel(px + 1, py + 1)
        width = next(w for w in range(2, 800) if shot.pixel(px + w, py + 1) != inside) + 1
        height = next(h for h in range(2, 800) if shot.pixel(px + 1, py + h) != inside) + 1
        lines = len(self.LABELS)
        # The window is 2 + lines x (text height + 2) + 6 high.
        text_height = (height - 8) // lines - 2
        self.assertEqual(2 + lines * (text_height + 2) + 6, height, "menu %dx%d at %d,%d" % (width, height, px, py))
        return px, py, width, text_height

    def choose(self, label):
        hud = self.hud
        px, py, width, text_height = self.open_menu()
        index = self.LABELS.index(label)
        hud.move(px + width // 2, py + 5 + index * (text_height + 2) + text_height // 2)
        time.sleep(0.4)
        hud.env.xdotool("click", 1)

    def test_menu_window_choices_reach_the_client(self):
        hud = self.hud
        self.choose("Configure Statistics")
        self.assertEqual(hud.wait_received("1\tWindowUpdater\tconfig"), 1)
        self.choose("Treat as 2 Max")
        self.assertEqual(hud.wait_received("1\tWindowUpdater\ttreatAs\t2"), 1)
        px, py, width, text_height = self.open_menu()
        index = self.LABELS.index("Mark for Review: 102")
        hud.move(px + width // 2, py + 5 + index * (text_height + 2) + text_height // 2)
        time.sleep(0.6)
        hud.save("e2e-menu-window.png")
        # Held down: the window's own messages choose on the release, the mouse
        # monitor's polling already on the press.
        hud.env.xdotool("mousedown", 1)
        try:
            hud.wait_until(lambda: "1\tWindowUpdater\tmarkHand\t102" in hud.received(),
                           "polling chooses the entry under a held button", timeout=5)
        finally:
            hud.env.xdotool("mouseup", 1)
        self.assertEqual(hud.wait_received("1\tWindowUpdater\tmarkHand\t102"), 1)
        self.assertTrue(hud.log("WindowMouseMonitor", "Monitoring new window."))

    def test_the_menu_window_highlights_under_the_pointer_and_a_click_outside_closes_it(self):
        """The menu window takes no focus: a press anywhere outside it (here on the table)
        closes it, and nothing is chosen."""
        hud = self.hud
        sent_before = [line for line in hud.received() if "WindowUpdater" in line]
        px, py, width, text_height = self.open_menu()
        background = hud.env.screenshot().pixel(px + 4, py + 1)
        index = self.LABELS.index("Reset")
        entry_y = py + 5 + index * (text_height + 2) + text_height // 2
        hud.move(px + width // 2, entry_y)
        hud.wait_until(lambda: hud.env.screenshot().pixel(px + 4, entry_y) != background,
                       "the entry under the pointer is highlighted", timeout=5)
        menus = lambda: [w for w in x_windows(hud.env, "Glimmerstack3TableMenu") if w["mapped"]]
        self.assertTrue(menus())
        hud.move(px - 40, py + 60)
        time.sleep(0.3)
        hud.env.xdotool("click", 1)
        hud.wait_until(lambda: not menus(), "a click outside closes the menu window", timeout=10)
        time.sleep(0.5)
        self.assertEqual([line for line in hud.received() if "WindowUpdater" in line], sent_before)
        self.assertEqual(error_lines(hud.data), [])

    def test_notes_click_is_sent_once(self):
        hud = self.hud
        hud.click_layout(NOTES_AT[0] + 9, NOTES_AT[1] + 9)
        self.assertEqual(hud.wait_received("%d\tTableItem\tnotes" % NOTES_ITEM), 1)


class TableClosedWithItsMenuOpen(TableTestCase):
    """A polled table goes away while its flat menu window is open: the HUD shuts the
    cover down once, the menu window goes with it, and nothing is reported as an error."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.hud = MenuSession(cls, "OnGame Poker")

    def menu_windows(self):
        return [w for w in x_windows(self.hud.env, "Glimmerstack3TableMenu") if w["mapped"]]

    def test_the_menu_window_goes_with_its_table(self):
        hud = self.hud
        hud.click_layout(MENU_AT[0] + 8, MENU_AT[1] + 8)
        hud.wait_until(lambda: hud.log("WindowMenu", "Menu created"), "the menu window opens")
        hud.wait_until(lambda: self.menu_windows(), "the menu window is on the screen")
        with hud.session.control.open("a") as control:
            control.write("close\n")
        hud.wait_until(lambda: hud.log("WindowUpdaterServer", "Table closed, shutting down."),
                       "the HUD sees its table close", timeout=20)
        hud.wait_until(lambda: not self.menu_windows(), "the menu window goes with the cover", timeout=20)
        self.assertEqual(len(hud.log("WindowUpdaterServer", "Table closed, shutting down.")), 1)
        self.assertIsNone(hud.session.hud.poll(), "the client tool (and its conversation) lives on")
        self.assertEqual(error_lines(hud.data), [])



class MenuIconPlacedRightAfterNew(TableTestCase):
    """The client replaces a table's HUD and places its menu icon in the same batch,
    before the GUI thread has made the new cover (and with it the icon): the icon is
    drawn at that place each time."""

    def test_the_place_is_taken_when_the_icon_comes(self):
        data = Path(tempfile.mkdtemp(prefix="hud-e2e-menu-place-"))
        self.addCleanup(shutil.rmtree, data, True)
        solid_png(data / "Data" / "Images" / "Icons" / "hud_main.png", 16, 16, ICON_RGB)
        session = TableSession(self.env)
        self.addCleanup(session.close)
        session.start_table(TABLE_X, TABLE_Y, TABLE_W, TABLE_H, "%02x%02x%02x" % FELT)
        session.start_hud("--quiet-pings")
        new = command("GSKH:WindowUpdater", 1, "new", session.hwnd, "Test Poker", "default",
                      "%d,0,%d,%d" % (TABLE_W, TABLE_W, TABLE_H), 0)
        session.send([command("GSKH:Directory", harness.win_path(data)), new, "!sleep 1500"])

        def pixel(x, y):
            return self.env.screenshot().pixel(*session.screen_point(x, y))

        for trial, x in enumerate((300, 200, 300, 200)):
            session.send([new, command("GSKH:WindowUpdater", 1, "setMenuItemPos", "%d,10" % x),
                          command("GSKH:WindowUpdater", 1, "refresh"), "!echo placed-%d" % trial])
            session.wait_for("echo placed-%d" % trial, 60)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and pixel(x + 8, 18) != ICON_RGB:
                time.sleep(0.2)
            self.assertEqual(pixel(x + 8, 18), ICON_RGB, "trial %d: the icon at %d,10" % (trial + 1, x))
        self.assertEqual(error_lines(data), [])


if __name__ == "__main__":
    unittest.main()
