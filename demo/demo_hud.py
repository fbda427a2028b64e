#!/usr/bin/env python3
"""Writes demo/demo.hud: the command script of the demo HUD, a 9-seat table.

Per seat: a flowing group with the player's name, a notes icon, a separator and a
grid of six statistics (labels above values, colour ranges, number formats); the
main statistic (VPIP) opens a popup with more statistics; tooltips on every value.
The hero's and one opponent's cards of the last hand show with the amount won and
lost, and the table's menu icon gets two hands to offer for review.

The script is for hudctl --escape-tabs ("\\t" is a tab). Two placeholders are filled in
by scripts/demo.sh: @TABLE@ (the table window's handle) and @DATA@ (the data directory).
Run this file again after changing it: python3 demo/demo_hud.py
"""

import base64
from pathlib import Path

T = "\\t"
TABLE_ID = 1
REFERENCE = (1000, 700)


def colour(r, g, b):
    """The client's colour integer: lowest byte red."""
    return r | g << 8 | b << 16


WHITE = colour(255, 255, 255)
LABEL = colour(150, 160, 175)
NAME = colour(235, 235, 235)
PANEL = colour(18, 22, 30)
GRID = colour(30, 36, 48)
RULE = colour(70, 80, 100)
BLUE = colour(110, 170, 255)
GREEN = colour(90, 220, 110)
ORANGE = colour(255, 170, 60)
RED = colour(255, 80, 80)
GREY = colour(190, 190, 190)

VALUE_FONT = "9,74,Tahoma,90,92,false"
LABEL_FONT = "7,74,Tahoma,90,90,false"
NAME_FONT = "8,74,Tahoma,90,92,false"
CENTRE = 2304

RANGES = {
    "VPIP": [(0, 15, BLUE), (15, 28, GREEN), (28, 40, ORANGE), (40, 100, RED)],
    "PFR": [(0, 10, BLUE), (10, 22, GREEN), (22, 30, ORANGE), (30, 100, RED)],
    "3B": [(0, 4, BLUE), (4, 9, GREEN), (9, 100, RED)],
    "AF": [(0, 1.5, BLUE), (1.5, 3.5, GREEN), (3.5, 1000, RED)],
    "WTSD": [(0, 24, BLUE), (24, 32, GREEN), (32, 100, RED)],
}
TIPS = {
    "VPIP": "VPIP: voluntarily put money in the pot (click for more)",
    "PFR": "PFR: pre-flop raise",
    "3B": "3Bet: re-raise before the flop",
    "AF": "AF: aggression factor",
    "WTSD": "WTSD: went to showdown",
    "Hands": "Hands played against you",
}

# name, VPIP, PFR, 3B, AF, WTSD, hands, notes, badge; the seat's top-left in layout coordinates
SEATS = [
    ("SharkSam", "24.1", "19.6", "8.2", "3.1", "27.5", "4,812", ["Squeezes light from the blinds"], None, (440, 18)),
    ("FishyFred", "58.3", "6.0", "1.1", "0.6", "41.2", "1,284", ["Calls down with any pair", "Tilts after a bad beat"],
     "fish", (712, 64)),
    ("NitNancy", "11.5", "9.0", "2.0", "2.4", "22.0", "2,301", [], None, (846, 236)),
    ("LAGLarry", "36.8", "29.4", "12.6", "4.2", "29.9", "963", ["3-bets wide from the button"], None, (804, 452)),
    ("Hero", "22.0", "17.5", "6.4", "2.9", "28.3", "25,640", [], None, (560, 560)),
    ("CallingCarl", "44.0", "8.5", "2.2", "inf", "38.0", "412", [], "fish", (300, 560)),
    ("ManiacMo", "67.2", "48.9", "21.3", "7.8", "33.1", "187", ["Never folds to a 3-bet"], None, (58, 452)),
    ("RockRita", "9.8", "8.1", "1.5", "1.9", "20.4", "3,517", [], None, (20, 236)),
    ("TAGTom", "19.7", "16.2", "5.9", "2.7", "26.1", "6,044", [], None, (160, 64)),
]
POPUP_STATS = [("Steal", "34"), ("Fold to 3Bet", "62"), ("C-Bet", "71"), ("Fold to C-Bet", "45"), ("Won at SD", "52")]


class Script:
    def __init__(self):
        self.lines = []

    def add(self, *fields):
        self.lines.append(T.join(str(f) for f in fields))

    def comment(self, text):
        self.lines.append("# " + text)

    def text(self, item, name, font, fore, back, decimals=-1, ranges=(), prefix="", suffix="", align=CENTRE):
        ranges_text = "|".join("%g,%g,%d" % r for r in ranges)
        self.add("GSKH:TableItem", item, "new", "TableItemText", name, "", fore, back, font, "0,0", prefix, suffix,
                 decimals, align, ranges_text)

    def set_text(self, item, text):
        self.add("GSKH:TableItemText", item, "setText", text)

    def line_break(self, item):
        self.add("GSKH:TableItem", item, "new", "TableItemGroupNL")

    def group(self, item, name, mode, spacing, background, children):
        self.add("GSKH:TableItem", item, "new", "TableItemGroup", name, mode, spacing, "false", background,
                 ",".join(map(str, children)))


def seat_items(s, base, seat):
    name, vpip, pfr, threebet, af, wtsd, hands, notes, badge, (x, y) = seat
    s.comment("seat %d: %s" % (base // 100 - 1, name))
    # Ids: base+0 name, +1 badge, +2 notes icon, +3 separator, +4..+7 line breaks,
    # +10.. labels and values, +30 grid, +31 seat group, +40.. popup.
    # The notes icon comes first, so the demo knows where to click it whatever the fonts.
    s.add("GSKH:TableItem", base + 2, "new", "TableItemNoteEditor")
    encoded = ";".join(base64.b64encode(n.encode()).decode() for n in notes)
    s.add("GSKH:TableItemNoteEditor", base + 2, "setNotes", name, encoded)
    s.text(base, "name", NAME_FONT, NAME, PANEL, align=0)
    s.set_text(base, name)
    children = [base + 2, base]
    if badge:
        s.text(base + 1, "badge", LABEL_FONT, WHITE, PANEL, align=0)
        s.set_text(base + 1, "{IMG:Demo/%s.png}" % badge)
        s.add("GSKH:TableItem", base + 1, "setToolTip", "Loose-passive player")
        children.append(base + 1)
    s.add("GSKH:TableItem", base + 3, "new", "TableItemHorzLine", RULE, PANEL)
    for k in range(4):
        s.line_break(base + 4 + k)

    grid = []
    values = [("VPIP", vpip, 1), ("PFR", pfr, 1), ("3B", threebet, 1), ("AF", af, 1), ("WTSD", wtsd, 1),
              ("Hands", hands, 0)]
    for row in range(2):
        for column in range(3):
            label, value, decimals = values[row * 3 + column]
            item = base + 10 + (row * 3 + column) * 2
            s.text(item, label, LABEL_FONT, LABEL, GRID)
            s.set_text(item, label)
            grid.append(item)
        grid.append(base + 4 + row * 2)
        for column in range(3):
            label, value, decimals = values[row * 3 + column]
            item = base + 11 + (row * 3 + column) * 2
            s.text(item, label, VALUE_FONT, GREY, GRID, decimals, RANGES.get(label, ()))
            s.set_text(item, "{SYM:infinite}" if value == "inf" else value)
            s.add("GSKH:TableItem", item, "setToolTip", TIPS[label] + ("" if value == "inf" else ": " + value))
            grid.append(item)
        if row == 0:
            grid.append(base + 5)
    s.group(base + 30, "stats", 2, 3, GRID, grid)
    s.group(base + 31, name, 1, 3, PANEL, children + [base + 6, base + 3, base + 7, base + 30])

    # The VPIP value opens a popup with more statistics.
    popup_children = []
    for k, (label, value) in enumerate(POPUP_STATS):
        s.text(base + 40 + 2 * k, label, LABEL_FONT, LABEL, PANEL, align=0)
        s.set_text(base + 40 + 2 * k, label)
        s.text(base + 41 + 2 * k, label, VALUE_FONT, WHITE, PANEL, 0, [(0, 40, GREEN), (40, 100, ORANGE)],
               suffix="%", align=512)
        s.set_text(base + 41 + 2 * k, value)
        s.line_break(base + 60 + k)
        popup_children += [base + 40 + 2 * k, base + 41 + 2 * k, base + 60 + k]
    s.group(base + 70, "popup", 2, 4, PANEL, popup_children)
    s.add("GSKH:TableItem", base + 71, "new", "TableItemPopup")
    s.add("GSKH:TableItem", base + 71, "setPopup", base + 70)
    s.add("GSKH:TableItem", base + 11, "setPopup", base + 71)

    s.add("GSKH:TableItem", base + 31, "setPosition", "%d,%d" % (x, y))
    s.add("GSKH:WindowUpdater", TABLE_ID, "addTableItem", base + 31, 0)
    s.add("GSKH:WindowUpdater", TABLE_ID, "showTableItem", base + 31)


def main():
    s = Script()
    s.comment("The demo HUD: nine seats over one table. Written by demo/demo_hud.py.")
    s.add("GSKH:Directory", "@DATA@")
    # Every command line in the log, so that the session can be played again (hudctl --replay).
    s.add("GSKH:LogCommands", "true")
    s.add("GSKH:Base", 0)
    s.add("GSKH:WindowUpdater", TABLE_ID, "new", "@TABLE@", "Demo Poker", "default",
          "%d,0,%d,%d" % (REFERENCE[0], *REFERENCE), 56)
    s.lines.append("!sleep 500")
    for index, seat in enumerate(SEATS):
        seat_items(s, 100 * (index + 1), seat)

    s.comment("the last hand: the hero's cards and the opponent's shown cards, with the amounts")
    s.add("GSKH:TableItem", 2000, "new", "TableItemCards", "600,478", "false")
    s.add("GSKH:TableItemCards", 2000, "setCards", "Ah,Kh", "128.5")
    s.add("GSKH:TableItem", 2001, "new", "TableItemCards", "470,132", "false")
    s.add("GSKH:TableItemCards", 2001, "setCards", "Qs,Qd", "-128.5")
    for item in (2000, 2001):
        s.add("GSKH:WindowUpdater", TABLE_ID, "addTableItem", item, 0)
        s.add("GSKH:WindowUpdater", TABLE_ID, "showTableItem", item)

    s.comment("hands the menu offers for review")
    s.add("GSKH:WindowUpdater", TABLE_ID, "hand", "4711", "AhKh7c2dJs", "", '"Hero":128.50;SharkSam:-128.50')
    s.add("GSKH:WindowUpdater", TABLE_ID, "hand", "4712", "", "steal", "Hero:3.00")
    s.add("GSKH:WindowUpdater", TABLE_ID, "refresh")
    s.lines.append("!echo hud-ready")
    Path(__file__).with_name("demo.hud").write_text("\n".join(s.lines) + "\n")


if __name__ == "__main__":
    main()
