#!/usr/bin/env python3
"""Runs the demo: a test table with the demo HUD (demo/demo.hud) under Wine, a
screenshot in out/demo.png, a click on a notes icon and a right-button drag of a
seat, and the message lines the client received. scripts/demo.sh builds first.

HUD_USE_DISPLAY=1 shows it on your own X display instead of a virtual one."""

import os
import struct
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

import harness  # noqa: E402
from hudsession import TableSession  # noqa: E402
from pngfile import write_png  # noqa: E402

OUT = REPO / "out"
TABLE = dict(x=60, y=70, width=1000, height=700)
FELT = "1d5c3a"
MARGIN = 50
# Seat 0's group and seat 8's, in layout coordinates (the table is at its reference size).
SEAT0 = (440, 18)
SEAT8 = (160, 64)


def png_size(path):
    with open(path, "rb") as file:
        header = file.read(24)
    return struct.unpack(">II", header[16:24])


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


def save_cover(shot, session, path, table_shot=None):
    """Writes the cover's part of the screen. Without a compositor, the X server under
    Wine leaves black where the cover is cut away over another program's window, instead
    of the table. The cover itself never shows pure black (its opacity pass lifts black
    to 1,1,1), so with table_shot (the screen before the HUD) those pixels are the table's."""
    left, top = session.client[0] - MARGIN, session.client[1] - MARGIN
    width, height = TABLE["width"] + 2 * MARGIN, TABLE["height"] + 2 * MARGIN
    left, top = max(left, 0), max(top, 0)
    width, height = min(width, shot.width - left), min(height, shot.height - top)

    def pixel(x, y):
        rgb = shot.pixel(left + x, top + y)
        if table_shot is not None and rgb == (0, 0, 0):
            rgb = table_shot.pixel(left + x, top + y)
        return (*rgb, 255)
    write_png(path, width, height, pixel)


class UserDisplay(harness.WineEnvironment):
    """The harness's environment on the user's own display."""

    def start(self):
        return super().start(display=os.environ.get("DISPLAY"))


def main():
    OUT.mkdir(exist_ok=True)
    data = OUT / "demo-data"
    make_data(data)
    env = UserDisplay() if os.environ.get("HUD_USE_DISPLAY") == "1" else harness.environment()
    if env is not harness._shared:
        env.start()
    session = TableSession(env)
    try:
        session.start_table(TABLE["x"], TABLE["y"], TABLE["width"], TABLE["height"], FELT, "Demo Poker - Table 1")
        print("table window %d, client area at %d,%d" % (session.hwnd, *session.client))
        time.sleep(1)
        table_shot = None if os.environ.get("HUD_USE_DISPLAY") == "1" else env.screenshot()
        session.start_hud("--quiet-pings", "--escape-tabs")
        session.send(script_lines(session.hwnd, data))
        session.wait_for("echo hud-ready", 180)
        time.sleep(4)  # the cover repaints on its next tick
        save_cover(env.screenshot(), session, OUT / "demo.png", table_shot)
        print("wrote", OUT / "demo.png")

        # A click on seat 0's notes icon asks the client for its notes editor.
        icon_w, icon_h = png_size(data / "Data" / "Images" / "Hud" / "notes-n.png")
        nx, ny = session.screen_point(SEAT0[0] + 3 + (icon_w + 2) // 2, SEAT0[1] + 3 + (icon_h + 2) // 2)
        env.xdotool("mousemove", nx, ny)
        time.sleep(0.3)
        env.xdotool("click", 1)
        # A right-button drag moves seat 8; every move is reported to the client.
        sx, sy = session.screen_point(SEAT8[0] + 1, SEAT8[1] + 1)
        env.xdotool("mousemove", sx, sy)
        time.sleep(0.3)
        env.xdotool("mousedown", 3)
        for step in range(1, 6):
            env.xdotool("mousemove", sx + 6 * step, sy + 3 * step)
            time.sleep(0.1)
        env.xdotool("mouseup", 3)
        time.sleep(1.5)
        save_cover(env.screenshot(), session, OUT / "demo-after.png", table_shot)
        print("wrote", OUT / "demo-after.png")
    finally:
        session.close()
        if env is not harness._shared:
            env.stop()
    lines = session.received()
    print("message lines the client received (keep-alives left out):")
    for line in lines:
        print("  " + line.replace("\t", "\\t"))
    if not lines:
        print("  none: the click and the drag reached no item (is pointer input on covers built?)")


if __name__ == "__main__":
    main()
