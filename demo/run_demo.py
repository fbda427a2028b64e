#!/usr/bin/env python3
"""Runs the demo: a test table with the demo HUD (demo/demo.hud) under Wine, a
screenshot in out/demo.png, then the player's steps (a tooltip, a popup, a seat
dragged, the table's menu, a notes icon), each with its screenshot and the message
lines the client received. A step that should reach the client and does not makes
the demo fail.
scripts/demo.sh builds first.

It runs on a virtual desktop with a window manager and a compositor (openbox and
picom), as a player's Linux desktop: the pictures are the composited screen, the
table with its frame. HUD_USE_DISPLAY=1 shows it on your own X display instead."""

import os
import re
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

import harness  # noqa: E402
from hudsession import TableSession  # noqa: E402
from pngfile import write_png  # noqa: E402

# HUD_DEMO_OUT: another folder for the pictures (the 32-bit demo writes out/i386).
OUT = Path(os.environ.get("HUD_DEMO_OUT", REPO / "out"))
TABLE = dict(x=60, y=70, width=1000, height=700)
FELT = "1d5c3a"
MARGIN = 50
# Seat 0's group and seat 8's, in layout coordinates (the table is at its reference size).
SEAT0 = (440, 18)
SEAT8 = (160, 64)
# The menu icon (16 x 16) is centred on the table's top edge, one pixel down.
MENU_ICON = (TABLE["width"] // 2 - 8, 1)


def make_data(data):
    assetgen = REPO / "build" / "native" / "tools" / "assetgen" / "assetgen"
    subprocess.run([str(assetgen), str(data)], check=True)

    # The loose-passive player's badge: a small orange fish.
    def badge(x, y):
        body = ((x - 6.5) / 6.5) ** 2 + ((y - 5) / 4.5) ** 2 <= 1
        tail = 12 <= x <= 17 and abs(y - 5) <= (x - 12) * 0.9
        if (x - 3) ** 2 + (y - 4) ** 2 <= 1:
            return (40, 20, 10, 255)
        return (255, 150, 30, 255) if body or tail else (0, 0, 0, 0)
    write_png(data / "Data" / "Images" / "Demo" / "fish.png", 18, 11, badge)


def script_lines(hwnd, data):
    text = (REPO / "demo" / "demo.hud").read_text()
    text = text.replace("@TABLE@", str(hwnd)).replace("@DATA@", harness.win_path(data).replace("\\", "\\\\"))
    return text.splitlines()


def frame_extents(env, title):
    """The window manager's frame around the table (left, right, top, bottom), or None
    where no manager frames it."""
    def run(*args):
        return subprocess.run(list(args), env=env.env, capture_output=True, text=True, timeout=60).stdout
    found = run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)).split()
    if not found:
        return None
    extents = re.search(r"=\s*(\d+), (\d+), (\d+), (\d+)", run("xprop", "-id", found[0], "_NET_FRAME_EXTENTS"))
    return tuple(map(int, extents.groups())) if extents else None


def cover_pixels(shot, session, table_shot=None, frame=None):
    """The table's part of the screen (with its frame, when it has one) and the cover's
    margin around it, as (width, height, pixel(x, y) -> (r, g, b)).
    Without a compositor, the X server under Wine leaves black where the cover is cut
    away over another program's window, instead of the table. The cover itself never
    shows pure black (its opacity pass lifts black to 1,1,1), so with table_shot (the
    screen before the HUD) those pixels are the table's. The composited screen needs
    no such repair."""
    left, right, top, bottom = frame or (0, 0, 0, 0)
    left, top = session.client[0] - max(MARGIN, left), session.client[1] - max(MARGIN, top)
    width = TABLE["width"] + max(MARGIN, frame[0] if frame else 0) + max(MARGIN, right)
    height = TABLE["height"] + max(MARGIN, frame[2] if frame else 0) + max(MARGIN, bottom)
    left, top = max(left, 0), max(top, 0)
    width, height = min(width, shot.width - left), min(height, shot.height - top)

    def pixel(x, y):
        rgb = shot.pixel(left + x, top + y)
        if table_shot is not None and rgb == (0, 0, 0):
            rgb = table_shot.pixel(left + x, top + y)
        return rgb
    return width, height, pixel


def save_cover(shot, session, path, table_shot=None, frame=None):
    """Writes the table's part of the screen (see cover_pixels)."""
    width, height, pixel = cover_pixels(shot, session, table_shot, frame)
    write_png(path, width, height, lambda x, y: (*pixel(x, y), 255))


def show_demo(env, session, data):
    """Starts the table and the demo HUD over it; returns the screen before the HUD
    (None on the user's own display) once the cover has been painted."""
    session.start_table(TABLE["x"], TABLE["y"], TABLE["width"], TABLE["height"], FELT, TITLE)
    time.sleep(1)
    # A window manager frames the table, which may move its client area.
    session.client = where(session)
    print("table window %d, client area at %d,%d" % (session.hwnd, *session.client))
    # Only the bare X server needs the table's picture to fill in what it leaves black.
    table_shot = None if os.environ.get("HUD_USE_DISPLAY") == "1" or env.desktop else env.screenshot()
    session.start_hud("--escape-tabs")
    session.send(script_lines(session.hwnd, data))
    session.wait_for("echo hud-ready", 180)
    time.sleep(4)  # the cover repaints on its next tick
    return table_shot


TITLE = "Demo Poker - Table 1"


def where(session, timeout=20):
    """The table's client origin on the screen, as the table reports it now."""
    pattern = re.compile(r"client=(-?\d+),(-?\d+)")
    before = len(pattern.findall(session.info.read_text(errors="replace")))
    with session.control.open("a") as control:
        control.write("where\n")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        reports = pattern.findall(session.info.read_text(errors="replace"))
        if len(reports) > before:
            return tuple(map(int, reports[-1]))
        time.sleep(0.1)
    return session.client


class UserDisplay(harness.WineEnvironment):
    """The harness's environment on the user's own display, whose window manager (if
    any) and compositor (if any) are the user's: the screen is read from the root
    window, which is what a compositor paints."""

    def __init__(self):
        super().__init__(desktop=True)

    def start(self):
        return super().start(display=os.environ.get("DISPLAY"))


def demo_environment():
    """The user's display, the virtual desktop, or (where openbox or picom is missing)
    the bare virtual X server."""
    if os.environ.get("HUD_USE_DISPLAY") == "1":
        return UserDisplay().start()
    missing = harness.desktop_missing()
    if missing:
        print("%s; the demo runs on the bare X server (no frame, no true alpha)" % missing)
        return harness.environment()
    return harness.desktop()


GREEN_VALUE = (90, 220, 110)  # a value in its range's green, as demo_hud.py colours it


def find_vpip(shot, session):
    """Seat 0's VPIP value on the screen: its statistics grid starts with the VPIP
    column, so the leftmost pixel in its range's green inside the seat is a digit
    of it. Text widths depend on the fonts, so the demo looks instead of assuming."""
    left, top = session.screen_point(*SEAT0)
    hits = [(x, y) for y in range(top, top + 90) for x in range(left, left + 150)
            if shot.pixel(x, y) == GREEN_VALUE]
    if not hits:
        return None
    x = min(p[0] for p in hits)
    ys = [p[1] for p in hits if p[0] <= x + 3]
    return x + 2, (min(ys) + max(ys)) // 2


MENU_TEXT_MAX = 200  # a pixel of menu text (dark on the menu's light background): r + g + b below this


def text_rows(shot, left, top, right, bottom):
    """The bands of rows between top and bottom that hold menu text between left and
    right, as (first row, last row), top first: one per entry, separators left out."""
    bands = []
    for y in range(max(top, 0), min(bottom, shot.height)):
        dark = any(sum(shot.pixel(x, y)) < MENU_TEXT_MAX for x in range(max(left, 0), min(right, shot.width)))
        if dark and bands and bands[-1][1] == y - 1:
            bands[-1][1] = y
        elif dark:
            bands.append([y, y])
    return [tuple(band) for band in bands if band[1] - band[0] >= 3]


def light(shot, x, y):
    """A pixel of a menu's background (the felt and the HUD's panels are dark)."""
    return 0 <= x < shot.width and 0 <= y < shot.height and min(shot.pixel(x, y)) >= 150


def menu_box(shot, left, top):
    """The menu whose background starts at its top-left corner (left, top), as (left,
    top, right, bottom): along the top row and down the left column, which hold no text."""
    right, bottom = left, top
    while light(shot, right + 1, top + 1):
        right += 1
    while light(shot, left + 1, bottom + 1):
        bottom += 1
    return left, top, right, bottom


def menu_at_pointer(shot, at):
    """The menu that opened at the pointer `at`: a menu opens with its corner there (the
    menu icon lies left of and above it), so the first light pixel on the diagonal from
    there is inside its border. None when no menu is there."""
    corner = next(((at[0] + d, at[1] + d) for d in range(12) if light(shot, at[0] + d, at[1] + d)), None)
    return menu_box(shot, *corner) if corner else None


def submenu_beside(shot, box, row):
    """The sub-menu that opened right of the menu `box`, level with its entry `row`."""
    y = (row[0] + row[1]) // 2
    x = next((x for x in range(box[2] + 1, box[2] + 16) if light(shot, x, y)), None)
    if x is None:
        return None
    top = y
    while light(shot, x + 1, top - 1):
        top -= 1
    return menu_box(shot, x, top)


def near(pixel, rgb, slack=2):
    return all(abs(a - b) <= slack for a, b in zip(pixel, rgb))


FELT_RGB = tuple(int(FELT[i:i + 2], 16) for i in (0, 2, 4))


class Demo:
    """The demo's steps, each printing the client lines it caused; add a step by
    writing a method and naming it in STEPS, and in EXPECTS what the client must get
    from it (a text every line of the step holds, "" for any line)."""

    STEPS = ["hover_statistic", "click_statistic", "drag_seat", "open_menu", "notes_icon"]
    EXPECTS = {"drag_seat": "", "open_menu": "6", "notes_icon": ""}

    def __init__(self, env, session, data, table_shot, frame=None):
        self.env, self.session, self.data, self.table_shot, self.frame = env, session, data, table_shot, frame
        self.vpip = None
        self.failed = []

    def received_lines(self):
        return [line for line in self.session.received() if line.replace("\\t", "\t") != harness.KEEP_ALIVE]

    def shot(self, name):
        path = OUT / name
        save_cover(self.env.screenshot(), self.session, path, self.table_shot, self.frame)
        print("  wrote", path)

    def run(self):
        """Runs every step; the names of those whose message the client did not get."""
        for name in self.STEPS:
            step = getattr(self, name)
            print("%s: %s" % (name.replace("_", " "), step.__doc__.strip()))
            before = len(self.received_lines())
            step()
            expected = self.EXPECTS.get(name)
            # A message is on its way within a tick or two; one that is expected gets longer.
            deadline = time.monotonic() + (5 if expected is not None else 0.5)
            while True:
                time.sleep(0.25)
                lines = self.received_lines()[before:]
                if time.monotonic() > deadline or (lines and expected is not None):
                    break
            time.sleep(0.25)
            lines = self.received_lines()[before:]
            for line in lines:
                print("  client received: " + line.replace("\t", "\\t"))
            if not lines:
                print("  (no message for the client)")
            if expected is not None and not any(expected in line.replace("\\t", "\t") for line in lines):
                print("  FAILED: the client should have received %s"
                      % ("a message" if not expected else "a message with %r" % expected))
                self.failed.append(name)
        return self.failed

    def hover_statistic(self):
        """rest the pointer on seat 0's VPIP; its tooltip opens below the pointer"""
        self.vpip = find_vpip(self.env.screenshot(), self.session)
        if self.vpip is None:
            print("  seat 0's VPIP value was not found on the screen")
            return
        self.env.xdotool("mousemove", *self.vpip)
        time.sleep(2.0)  # 300 ms at rest, then the cover's next tick opens it
        self.shot("demo-tooltip.png")

    def click_statistic(self):
        """click seat 0's VPIP; its popup with more statistics opens"""
        if self.vpip is None:
            return
        self.env.xdotool("click", 1)
        time.sleep(1.0)
        self.env.xdotool("mousemove", self.vpip[0] - 40, self.vpip[1] - 12)  # off the popup, to show it whole
        time.sleep(0.5)
        self.shot("demo-popup.png")
        # A left click on the popup closes it.
        self.env.xdotool("mousemove", self.vpip[0] + 4, self.vpip[1] + 4)
        self.env.xdotool("click", 1)

    def drag_seat(self):
        """drag seat 8 with the right button; every move reports the seat's new position"""
        sx, sy = self.session.screen_point(SEAT8[0] + 1, SEAT8[1] + 1)
        self.env.xdotool("mousemove", sx, sy)
        time.sleep(0.3)
        self.env.xdotool("mousedown", 3)
        time.sleep(0.3)
        for step in range(1, 6):
            self.env.xdotool("mousemove", sx + 6 * step, sy + 3 * step)
            time.sleep(0.25)
        self.env.xdotool("mouseup", 3)
        time.sleep(1.0)
        self.shot("demo-after.png")

    def open_menu(self):
        """click the menu icon; the table's menu opens at the pointer, and "Treat as 6 Max" is chosen with the pointer"""
        at = self.session.screen_point(MENU_ICON[0] + 8, MENU_ICON[1] + 8)
        self.env.xdotool("mousemove", *at)
        time.sleep(0.3)
        self.env.xdotool("click", 1)
        # The menu's entries: Configure Statistics, Save Layout, Reset, Show Last Hand,
        # Treat as (a sub-menu), Mark Hand for Review (a sub-menu). Text widths and
        # heights depend on the fonts, so the demo finds the entries on the screen.
        rows, box = [], None
        deadline = time.monotonic() + 10
        while len(rows) < 6 and time.monotonic() < deadline:
            time.sleep(0.3)
            shot = self.env.screenshot()
            box = menu_at_pointer(shot, at)
            if box:
                rows = text_rows(shot, box[0] + 4, box[1], box[2] - 4, box[3])
        if len(rows) < 6:
            self.shot("demo-menu.png")
            print("  the menu was not found on the screen (%d entries seen)" % len(rows))
            self.env.xdotool("key", "Escape")
            return
        treat_as = (box[0] + 30, (rows[4][0] + rows[4][1]) // 2)
        self.env.xdotool("mousemove", *treat_as)  # its sub-menu opens beside the menu
        entries = []
        deadline = time.monotonic() + 10
        while not entries and time.monotonic() < deadline:
            time.sleep(0.4)
            shot = self.env.screenshot()
            submenu = submenu_beside(shot, box, rows[4])
            if submenu:
                entries = text_rows(shot, submenu[0] + 4, submenu[1], submenu[2] - 4, submenu[3])
        self.shot("demo-menu.png")
        if not entries:
            print("  the \"Treat as\" sub-menu was not found on the screen")
            self.env.xdotool("key", "Escape")
            return
        # Along the "Treat as" row into the sub-menu, then to its first entry.
        self.env.xdotool("mousemove", submenu[0] + 10, treat_as[1])
        time.sleep(0.3)
        self.env.xdotool("mousemove", submenu[0] + 30, (entries[0][0] + entries[0][1]) // 2)
        time.sleep(0.3)
        self.env.xdotool("click", 1)

    def notes_icon(self):
        """rest on seat 0's notes icon (its tooltip lists the notes), then click it for the client's notes editor"""
        self.env.xdotool("mousemove", *self.session.screen_point(SEAT0[0] + 12, SEAT0[1] + 12))
        time.sleep(2.0)
        self.shot("demo-notes.png")
        self.env.xdotool("click", 1)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    data = OUT / "demo-data"
    make_data(data)
    env = demo_environment()
    session = TableSession(env)
    try:
        table_shot = show_demo(env, session, data)
        frame = frame_extents(env, TITLE)
        save_cover(env.screenshot(), session, OUT / "demo.png", table_shot, frame)
        print("wrote", OUT / "demo.png")
        failed = Demo(env, session, data, table_shot, frame).run()
    finally:
        session.close()
        if isinstance(env, UserDisplay):
            env.stop()
    pings = [line.strip() for line in session.output if line.strip().split(" ", 2)[1:2] == ["recv"] and "Ping" in line]
    if pings:
        print("and %d keep-alive lines (-1\\tPing\\tPing), about one per 100 ms tick, from %s ms to %s ms"
              % (len(pings), pings[0].split()[0], pings[-1].split()[0]))
    print("The client is hudctl, built on the client library (docs/client.md). The HUD's log keeps every command\n"
          "line of the session: play it again with hudctl --replay %s (tools/hudctl/README.md)"
          % (OUT / "demo-data" / "GlimmerstackHud.log"))
    if failed:
        print("The demo FAILED: no message for the client from " + ", ".join(name.replace("_", " ") for name in failed))
        sys.exit(1)


if __name__ == "__main__":
    main()
