#!/usr/bin/env python3
"""Runs the demo: a test table with the demo HUD (demo/demo.hud) under Wine, a
screenshot in out/demo.png, then the player's steps (a tooltip, a popup, a seat
dragged, the table's menu, a notes icon), each with its screenshot and the message
lines the client received.
scripts/demo.sh builds first.

HUD_USE_DISPLAY=1 shows it on your own X display instead of a virtual one."""

import os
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


def cover_pixels(shot, session, table_shot=None):
    """The cover's part of the screen as (width, height, pixel(x, y) -> (r, g, b)).
    Without a compositor, the X server under Wine leaves black where the cover is cut
    away over another program's window, instead of the table. The cover itself never
    shows pure black (its opacity pass lifts black to 1,1,1), so with table_shot (the
    screen before the HUD) those pixels are the table's."""
    left, top = session.client[0] - MARGIN, session.client[1] - MARGIN
    width, height = TABLE["width"] + 2 * MARGIN, TABLE["height"] + 2 * MARGIN
    left, top = max(left, 0), max(top, 0)
    width, height = min(width, shot.width - left), min(height, shot.height - top)

    def pixel(x, y):
        rgb = shot.pixel(left + x, top + y)
        if table_shot is not None and rgb == (0, 0, 0):
            rgb = table_shot.pixel(left + x, top + y)
        return rgb
    return width, height, pixel


def save_cover(shot, session, path, table_shot=None):
    """Writes the cover's part of the screen (see cover_pixels)."""
    width, height, pixel = cover_pixels(shot, session, table_shot)
    write_png(path, width, height, lambda x, y: (*pixel(x, y), 255))


def show_demo(env, session, data):
    """Starts the table and the demo HUD over it; returns the screen before the HUD
    (None on the user's own display) once the cover has been painted."""
    session.start_table(TABLE["x"], TABLE["y"], TABLE["width"], TABLE["height"], FELT, "Demo Poker - Table 1")
    print("table window %d, client area at %d,%d" % (session.hwnd, *session.client))
    time.sleep(1)
    table_shot = None if os.environ.get("HUD_USE_DISPLAY") == "1" else env.screenshot()
    session.start_hud("--escape-tabs")
    session.send(script_lines(session.hwnd, data))
    session.wait_for("echo hud-ready", 180)
    time.sleep(4)  # the cover repaints on its next tick
    return table_shot


class UserDisplay(harness.WineEnvironment):
    """The harness's environment on the user's own display."""

    def start(self):
        return super().start(display=os.environ.get("DISPLAY"))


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


class Demo:
    """The demo's steps, each printing the client lines it caused; add a step by
    writing a method and naming it in STEPS."""

    STEPS = ["hover_statistic", "click_statistic", "drag_seat", "open_menu", "notes_icon"]

    def __init__(self, env, session, data, table_shot):
        self.env, self.session, self.data, self.table_shot = env, session, data, table_shot
        self.vpip = None

    def received_lines(self):
        return [line for line in self.session.received() if line.replace("\\t", "\t") != harness.KEEP_ALIVE]

    def shot(self, name):
        path = OUT / name
        save_cover(self.env.screenshot(), self.session, path, self.table_shot)
        print("  wrote", path)

    def run(self):
        for name in self.STEPS:
            step = getattr(self, name)
            print("%s: %s" % (name.replace("_", " "), step.__doc__.strip()))
            before = len(self.received_lines())
            step()
            time.sleep(0.5)
            lines = self.received_lines()[before:]
            for line in lines:
                print("  client received: " + line.replace("\t", "\\t"))
            if not lines:
                print("  (no message for the client)")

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
        """click the menu icon; the table's menu opens at the pointer, and "Treat as 6 Max" is chosen"""
        self.env.xdotool("mousemove", *self.session.screen_point(MENU_ICON[0] + 8, MENU_ICON[1] + 8))
        time.sleep(0.3)
        self.env.xdotool("click", 1)
        time.sleep(1.0)
        self.env.xdotool("key", "t")  # "&Treat as": its sub-menu opens with its first entry lit
        time.sleep(0.8)
        self.shot("demo-menu.png")
        self.env.xdotool("key", "Return")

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
    env = UserDisplay() if os.environ.get("HUD_USE_DISPLAY") == "1" else harness.environment()
    if env is not harness._shared:
        env.start()
    session = TableSession(env)
    try:
        table_shot = show_demo(env, session, data)
        save_cover(env.screenshot(), session, OUT / "demo.png", table_shot)
        print("wrote", OUT / "demo.png")
        Demo(env, session, data, table_shot).run()
    finally:
        session.close()
        if env is not harness._shared:
            env.stop()
    pings = [line.strip() for line in session.output if line.strip().split(" ", 2)[1:2] == ["recv"] and "Ping" in line]
    if pings:
        print("and %d keep-alive lines (-1\\tPing\\tPing), about one per 100 ms tick, from %s ms to %s ms"
              % (len(pings), pings[0].split()[0], pings[-1].split()[0]))


if __name__ == "__main__":
    main()
