"""The HUD on a player's Linux desktop: a window manager (openbox) and a compositor
(picom) on the X server. Each table's statistics must show exactly where their table
shows: over it, under another table or another program's window raised in front of
it; they follow what the window manager does to the table; nothing of the HUD takes
the activation or shows in the taskbar; a click between items reaches the table; and
the composited screen blends the cover's pixels with the felt.

The screen is read from the compositor (the root window), so a pixel there is what
the player sees, blended."""

import re
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import harness
import test_zorder
from hudsession import TableSession, x_windows
from pngfile import solid_png, write_png

TAB = "\t"
COVER = "Glimmerstack3TableCover"
TOOLTIP = "Glimmerstack3TableTooltip"
POPUP = "Glimmerstack3TablePopup"
HUD_TITLES = (COVER, TOOLTIP, POPUP, "Glimmerstack3TableMenu")
IMAGE_W, IMAGE_H = 40, 16
RED, GREEN, VIOLET = (250, 20, 20), (20, 240, 20), (200, 30, 200)
FELT_A, FELT_B = (0x20, 0x80, 0x40), (0x20, 0x40, 0x80)
# Half-transparent blue (alpha 128) over felt A, blended by the compositor.
HALF_BLUE = (0, 0, 255, 128)
STATE = re.compile(r"^(\w+) hwnd=(\d+) client=(-?\d+),(-?\d+) size=(\d+)x(\d+) iconic=(\d)", re.M)


def command(*fields):
    return TAB.join(str(f) for f in fields)


def colour(rgb):
    r, g, b = rgb
    return r | g << 8 | b << 16


def image_item(item, image, x, y, tooltip=None):
    """A text item showing only an image: its size does not depend on the fonts."""
    lines = [command("GSKH:TableItem", item, "new", "TableItemText", "t%d" % item, "", colour((255, 255, 255)),
                     colour((40, 40, 40)), "8,74,Tahoma,90,90,false", "%d,%d" % (x, y), "", "", -1, 0, ""),
             command("GSKH:TableItemText", item, "setText", "{IMG:Test/%s.png}" % image)]
    if tooltip:
        lines.append(command("GSKH:TableItem", item, "setToolTip", tooltip))
    return lines


def show(table_id, item):
    return [command("GSKH:WindowUpdater", table_id, "addTableItem", item, 0),
            command("GSKH:WindowUpdater", table_id, "showTableItem", item)]


def near(pixel, rgb, slack=3):
    return all(abs(a - b) <= slack for a, b in zip(pixel, rgb))


class Desk:
    """Test tables on the desktop, each with its control and info files, and one HUD
    (through hudctl) over them."""

    def __init__(self, test):
        self.test = test
        self.env = test.env
        self.data = Path(tempfile.mkdtemp(prefix="hud-e2e-desktop-"))
        images = self.data / "Data" / "Images" / "Test"
        for name, rgb in (("red", RED), ("green", GREEN), ("violet", VIOLET)):
            solid_png(images / ("%s.png" % name), IMAGE_W, IMAGE_H, rgb)
        write_png(images / "halfblue.png", IMAGE_W, IMAGE_H, lambda x, y: HALF_BLUE)
        self.tables = {}
        self.sizes = {}
        self.hud = TableSession(self.env)
        self.others = []
        test.addCleanup(self.close)

    def close(self):
        for other in self.others:
            if other.poll() is None:
                other.kill()
                other.wait(timeout=10)
        self.hud.close()
        for table in self.tables.values():
            table.close()
        shutil.rmtree(self.data, True)

    # -- the tables ---------------------------------------------------------------------

    def start_table(self, table_id, x, y, width, height, felt, title):
        table = TableSession(self.env)
        self.tables[table_id] = table
        self.sizes[table_id] = (width, height)
        table.start_table(x, y, width, height, "%02x%02x%02x" % felt, title)
        table.title = title
        table.xid = self.wait(lambda: self.x_client(title), "the window manager maps %s" % title)
        # The manager frames the table, which may move its client area: read it again
        # until it stays put.
        previous = None
        while previous != self.state(table_id):
            previous = self.states(table_id)[-1]
            time.sleep(0.3)
        return table

    def x_client(self, title):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title], env=self.env.env,
                             capture_output=True, text=True, timeout=60).stdout.split()
        return int(out[0]) if out else None

    def states(self, table_id):
        table = self.tables[table_id]
        return [{"event": m[0], "x": int(m[2]), "y": int(m[3]), "w": int(m[4]), "h": int(m[5]), "iconic": m[6] == "1"}
                for m in STATE.findall(table.info.read_text(errors="replace"))]

    def state(self, table_id):
        """The table's client area as the system has it now ("where" asked of the table)."""
        before = len(self.states(table_id))
        with self.tables[table_id].control.open("a") as control:
            control.write("where\n")
        self.wait(lambda: len(self.states(table_id)) > before, "the table answers where")
        latest = self.states(table_id)[-1]
        self.tables[table_id].client = (latest["x"], latest["y"])
        return latest

    def activations(self, table_id):
        return sum(1 for state in self.states(table_id) if state["event"] == "activated")

    def at(self, table_id, x, y):
        client = self.tables[table_id].client
        return client[0] + x, client[1] + y

    # -- the HUD ------------------------------------------------------------------------

    def start_hud(self, *lines):
        self.hud.start_hud("--quiet-pings")
        self.send([command("GSKH:Directory", harness.win_path(self.data)),
                   command("GSKH:AdjustWindowPos", "false"), *lines])

    def new_hud(self, table_id):
        width, height = self.sizes[table_id]
        return command("GSKH:WindowUpdater", table_id, "new", self.tables[table_id].hwnd, "Test Poker", "default",
                       "%d,0,%d,%d" % (width, width, height), 0)

    def send(self, lines):
        marker = "sent%d" % time.monotonic_ns()
        self.hud.send(list(lines) + ["!flush", "!echo " + marker])
        self.hud.wait_for("echo " + marker, 180)

    # -- the screen and the manager -------------------------------------------------------

    def wait(self, condition, what, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                self.test.fail("%s: not within %d s" % (what, timeout))
            time.sleep(0.1)

    def wait_screen(self, checks, what, timeout=10):
        """Waits until every (point, test, text) holds on one composited screen; fails
        naming the ones that do not."""
        deadline = time.monotonic() + timeout
        while True:
            shot = self.env.screenshot()
            wrong = ["%s at %s is %s" % (text, point, shot.pixel(*point)) for point, test, text in checks
                     if not test(shot.pixel(*point))]
            if not wrong:
                return shot
            if time.monotonic() > deadline:
                self.test.fail("%s: %s" % (what, "; ".join(wrong)))
            time.sleep(0.2)

    def manager(self, *args):
        """An action of the window manager's (xdotool windowactivate, windowmove, ...)."""
        return self.env.xdotool(*args)

    def active(self):
        out = subprocess.run(["xdotool", "getactivewindow"], env=self.env.env, capture_output=True, text=True,
                             timeout=60).stdout.strip()
        return int(out) if out else None


def setUpModule():
    # One line for the whole module where the desktop cannot run.
    reason = harness.requires_programs("GlimmerstackHud.exe", "hudctl.exe", "testtable.exe") \
        or harness.desktop_missing()
    if reason:
        raise unittest.SkipTest(reason)


class DesktopTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.env = harness.desktop()

    def setUp(self):
        self.desk = Desk(self)


def shows(rgb):
    return lambda pixel: near(pixel, rgb)


def hides(rgb):
    return lambda pixel: not near(pixel, rgb, 40)


class Stacking(DesktopTestCase):
    """Table A and, overlapping it, table B, each with statistics where the other table
    may lie over them; raised in turn, each table's statistics show exactly where
    their table shows."""

    A = (100, 120, 500, 340)
    B = (360, 300, 500, 340)
    A_ITEM = (380, 250)   # on A, where B lies when B is in front
    A_FREE = (20, 20)     # on A, clear of B
    B_ITEM = (40, 40)     # on B, where A lies when A is in front

    def lay_out(self):
        desk = self.desk
        desk.start_table(1, *self.A, FELT_A, "Table A")
        desk.start_table(2, *self.B, FELT_B, "Table B")
        desk.start_hud(desk.new_hud(1), desk.new_hud(2), "!sleep 500",
                       *image_item(11, "red", *self.A_ITEM), *image_item(12, "violet", *self.A_FREE),
                       *image_item(21, "green", *self.B_ITEM), *show(1, 11), *show(1, 12), *show(2, 21),
                       command("GSKH:WindowUpdater", 1, "refresh"), command("GSKH:WindowUpdater", 2, "refresh"))

    def point(self, table_id, item, dx=IMAGE_W // 2, dy=IMAGE_H // 2):
        return self.desk.at(table_id, item[0] + dx, item[1] + dy)

    def a_in_front(self, what):
        self.desk.wait_screen([(self.point(1, self.A_ITEM), shows(RED), "A's statistic over B"),
                               (self.point(1, self.A_FREE), shows(VIOLET), "A's free statistic"),
                               (self.point(2, self.B_ITEM), shows(FELT_A), "A's felt over B's statistic")], what)

    def b_in_front(self, what):
        self.desk.wait_screen([(self.point(1, self.A_ITEM), shows(FELT_B), "B's felt over A's statistic"),
                               (self.point(1, self.A_FREE), shows(VIOLET), "A's free statistic"),
                               (self.point(2, self.B_ITEM), shows(GREEN), "B's statistic")], what)

    def test_each_tables_statistics_show_where_their_table_shows(self):
        desk = self.desk
        self.lay_out()
        self.b_in_front("B, started last, in front")
        for turn in range(2):
            desk.manager("windowactivate", "--sync", desk.tables[1].xid)
            self.a_in_front("A raised (turn %d)" % turn)
            desk.manager("windowactivate", "--sync", desk.tables[2].xid)
            self.b_in_front("B raised (turn %d)" % turn)
        # A player clicks A's felt to raise it, then B's.
        desk.manager("mousemove", *desk.at(1, 10, 200))
        desk.manager("click", 1)
        self.a_in_front("A raised by a click on its felt")
        desk.manager("mousemove", *desk.at(2, 400, 300))
        desk.manager("click", 1)
        self.b_in_front("B raised by a click on its felt")

    def test_a_click_on_the_statistics_of_the_table_behind_keeps_the_order(self):
        desk = self.desk
        self.lay_out()
        desk.manager("windowactivate", "--sync", desk.tables[1].xid)
        self.a_in_front("A raised")
        # B's statistics where A does not lie: a click there must not bring them over A.
        desk.send(image_item(22, "green", 300, 250) + show(2, 22))
        clear = self.point(2, (300, 250))
        desk.wait_screen([(clear, shows(GREEN), "B's statistic clear of A")], "B's second statistic")
        desk.manager("mousemove", *clear)
        desk.manager("click", 1)
        time.sleep(1.5)
        self.a_in_front("after a click on B's statistic")

    def test_another_programs_window_hides_the_statistics_under_it(self):
        desk = self.desk
        self.lay_out()
        x, y = desk.at(2, 0, 0)
        # A plain X program (no Wine), placed over both tables' statistics.
        other = desk.env.popen(["xlogo", "-geometry", "420x300+%d+%d" % (x - 120, y - 60)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        desk.others.append(other)
        desk.wait(lambda: desk.x_client("xlogo"), "xlogo mapped")
        points = [self.point(1, self.A_ITEM), self.point(2, self.B_ITEM)]
        desk.wait_screen([(point, hides(colour_), "no statistic over the other program")
                          for point, colour_ in zip(points, (RED, GREEN))], "another program in front")
        # The player brings the table back: its statistics show over it again.
        desk.manager("windowactivate", "--sync", desk.tables[2].xid)
        desk.wait_screen([(self.point(2, self.B_ITEM), shows(GREEN), "B's statistic")], "B raised over the program")


class FollowingTheManager(DesktopTestCase):
    """What the window manager does to a table, its cover does with it: a move, a resize,
    a minimise and a restore; the table closed takes its cover along. And nothing of
    the HUD is a taskbar entry, takes the activation, or stops a click between items."""

    TABLE = (200, 160, 500, 340)
    ITEM = (60, 40)
    TIP_ITEM = (60, 120)
    OPENER = (60, 200)

    def lay_out(self):
        desk = self.desk
        desk.start_table(1, *self.TABLE, FELT_A, "Managed Table")
        desk.manager("windowactivate", "--sync", desk.tables[1].xid)
        self.activations = desk.activations(1)
        desk.start_hud(desk.new_hud(1), "!sleep 500",
                       *image_item(11, "red", *self.ITEM), *image_item(12, "halfblue", *self.TIP_ITEM, "VPIP 23"),
                       *image_item(13, "green", *self.OPENER), *image_item(14, "violet", 0, 0),
                       command("GSKH:TableItem", 15, "new", "TableItemGroup", "g15", 1, 6, "false",
                               colour(VIOLET), 14),
                       command("GSKH:TableItem", 16, "new", "TableItemPopup"),
                       command("GSKH:TableItem", 16, "setPopup", 15), command("GSKH:TableItem", 13, "setPopup", 16),
                       *show(1, 11), *show(1, 12), *show(1, 13), command("GSKH:WindowUpdater", 1, "refresh"))
        self.item_visible("laid out")

    def item_point(self, item=None):
        x, y = item or self.ITEM
        return self.desk.at(1, x + IMAGE_W // 2, y + IMAGE_H // 2)

    def item_visible(self, what):
        self.desk.wait_screen([(self.item_point(), shows(RED), "the statistic")], what)

    def assert_still_active(self, what):
        desk = self.desk
        self.assertEqual(desk.active(), desk.tables[1].xid, "%s: the table is no longer the active window" % what)
        self.assertEqual(desk.activations(1), self.activations, "%s: the table was activated again" % what)

    def test_the_cover_follows_the_managers_move_resize_minimise_and_restore(self):
        desk = self.desk
        self.lay_out()
        table = desk.tables[1]
        old = self.item_point()
        desk.manager("windowmove", "--sync", table.xid, 420, 300)
        desk.state(1)
        self.item_visible("moved by the manager")
        desk.wait_screen([(old, shows(FELT_A) if desk.at(1, 0, 0)[0] < old[0] else hides(RED),
                           "nothing left where the statistic was")], "moved away")
        desk.manager("windowsize", "--sync", table.xid, 560, 380)
        self.assertEqual((desk.state(1)["w"], desk.state(1)["h"]), (560, 380))
        # The layout scales with the table: the statistic's centre moves by the same ratio.
        scaled = desk.at(1, round((self.ITEM[0] + IMAGE_W // 2) * 560 / 500),
                         round((self.ITEM[1] + IMAGE_H // 2) * 380 / 340))
        desk.wait_screen([(scaled, shows(RED), "the scaled statistic")], "resized by the manager")
        desk.manager("windowminimize", "--sync", table.xid)
        desk.wait(lambda: desk.state(1)["iconic"], "minimised")
        desk.wait(lambda: not any(w["mapped"] for w in x_windows(desk.env, COVER)), "the cover hidden when minimised")
        desk.manager("windowactivate", "--sync", table.xid)
        desk.wait(lambda: not desk.state(1)["iconic"], "restored")
        desk.wait_screen([(scaled, shows(RED), "the scaled statistic")], "restored by the manager")

    def test_closing_the_table_takes_its_cover_along(self):
        desk = self.desk
        self.lay_out()
        point = self.item_point()
        with desk.tables[1].control.open("a") as control:
            control.write("close\n")
        desk.wait(lambda: not any(w["mapped"] for w in x_windows(desk.env, COVER)), "the cover gone with its table")
        desk.wait_screen([(point, hides(RED), "no statistic left on the screen")], "the table closed")

    def test_no_activation_no_taskbar_entry_and_clicks_reach_the_table(self):
        desk = self.desk
        self.lay_out()
        self.assert_still_active("the HUD started")
        # A click on a statistic, a tooltip, a popup: the table stays the active window.
        desk.manager("mousemove", *self.item_point())
        desk.manager("click", 1)
        time.sleep(0.5)
        self.assert_still_active("a click on a statistic")
        desk.manager("mousemove", *self.item_point(self.TIP_ITEM))
        desk.wait(lambda: any(w["mapped"] for w in x_windows(desk.env, TOOLTIP)), "the tooltip opens")
        self.assert_still_active("a tooltip")
        desk.manager("mousemove", *self.item_point(self.OPENER))
        time.sleep(0.3)
        desk.manager("click", 1)
        desk.wait(lambda: any(w["mapped"] for w in x_windows(desk.env, POPUP)), "the popup opens")
        self.assert_still_active("a popup")
        self.assert_no_taskbar_entry()
        desk.manager("mousemove", *desk.at(1, 400, 300))
        time.sleep(1.5)

        # A click on the cover between items goes to the table itself.
        clicks = self.table_clicks()
        for x, y in ((200, 40), (self.ITEM[0] + IMAGE_W + 4, self.ITEM[1] + 4)):
            desk.manager("mousemove", *desk.at(1, x, y))
            desk.manager("click", 1)
            desk.wait(lambda: self.table_clicks() > clicks, "a click at %d,%d reaches the table" % (x, y), 5)
            clicks = self.table_clicks()

    def test_the_compositor_shows_the_felt_through_the_cover(self):
        desk = self.desk
        self.lay_out()
        # A pixel between items is the felt itself, with no black (what the bare X
        # server would show there without the cover's shape); an image's half-
        # transparent pixels lie on their item's opaque grey and read as their mix.
        mixed = tuple(round(c * (255 - HALF_BLUE[3]) / 255 + HALF_BLUE[3] * b / 255)
                      for c, b in zip((40, 40, 40), HALF_BLUE[:3]))
        desk.wait_screen([(self.item_point(self.TIP_ITEM), lambda pixel: near(pixel, mixed, 4),
                           "half-transparent blue on the item's grey %s" % (mixed,)),
                          (desk.at(1, self.TIP_ITEM[0] - 2, self.TIP_ITEM[1] + 8), shows(FELT_A),
                           "the felt beside an item"),
                          (desk.at(1, 200, 40), shows(FELT_A), "the felt between items"),
                          (desk.at(1, 2, 2), shows(FELT_A), "the felt at the cover's corner")],
                         "the cover on the composited screen")

    def test_the_menu_window_takes_no_activation_and_stacks_with_its_table(self):
        """The flat menu window of a polled ("OnGame") table, opened and chosen from with
        the pointer: the table's activation left where it was, no taskbar entry, and a
        choice that reaches the client."""
        desk = self.desk
        solid_png(desk.data / "Data" / "Images" / "Icons" / "hud_main.png", 16, 16, VIOLET)
        desk.start_table(1, *self.TABLE, FELT_A, "Polled Table")
        desk.manager("windowactivate", "--sync", desk.tables[1].xid)
        self.activations = desk.activations(1)
        width, height = desk.sizes[1]
        menu_at = (20, 200)
        desk.start_hud(command("GSKH:WindowUpdater", 1, "new", desk.tables[1].hwnd, "OnGame Poker", "default",
                               "%d,0,%d,%d" % (width, width, height), 0), "!sleep 500",
                       command("GSKH:WindowUpdater", 1, "setMenuItemPos", "%d,%d" % menu_at),
                       command("GSKH:WindowUpdater", 1, "refresh"))
        icon = desk.at(1, menu_at[0] + 8, menu_at[1] + 8)
        desk.wait_screen([(icon, shows(VIOLET), "the menu icon")], "the menu icon drawn")
        self.assert_still_active("the HUD started")
        desk.manager("mousemove", *icon)
        time.sleep(0.3)
        desk.manager("click", 1)
        menu = desk.wait(lambda: [w for w in x_windows(desk.env, "Glimmerstack3TableMenu") if w["mapped"]],
                         "the menu window opens")[0]
        self.assert_still_active("the menu window open")
        self.assert_no_taskbar_entry()
        # The first entry ("Configure Statistics"), a few pixels into the window.
        desk.manager("mousemove", menu["x"] + 20, menu["y"] + 8)
        time.sleep(0.5)
        desk.manager("click", 1)
        desk.wait(lambda: any("\tconfig" in line for line in desk.hud.received()), "the choice reaches the client")
        desk.wait(lambda: not any(w["mapped"] for w in x_windows(desk.env, "Glimmerstack3TableMenu")),
                  "the menu window closes")
        self.assert_still_active("a choice from the menu window")

    def table_clicks(self):
        return len(re.findall(r"^click left", self.desk.tables[1].info.read_text(errors="replace"), re.M))

    def assert_no_taskbar_entry(self):
        """Every HUD window the manager lists (what a taskbar shows) says to leave it out."""
        desk = self.desk
        listed = re.findall(r"0x[0-9a-f]+", desk.env.root_property("_NET_CLIENT_LIST"))
        for window in listed:
            props = subprocess.run(["xprop", "-id", window, "WM_NAME", "_NET_WM_STATE"], env=desk.env.env,
                                   capture_output=True, text=True, timeout=60).stdout
            if any('"%s"' % title in props for title in HUD_TITLES):
                self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", props, props)
                self.assertIn("_NET_WM_STATE_SKIP_PAGER", props, props)


class FrozenTableOnTheDesktop(test_zorder.FrozenTable):
    """A table not answering when its HUD is made: where the window manager keeps the
    covers, showing one must still not wait for its table."""

    @classmethod
    def setUpClass(cls):
        cls.env = harness.desktop()

    # Only the case that differs on the desktop: the others are the bare server's.
    test_a_frozen_table_delays_no_other_cover = None
    test_the_menu_and_a_drag_on_a_frozen_tables_cover_delay_no_other_cover = None
