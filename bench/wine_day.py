#!/usr/bin/env python3
"""A player's day at the tables, accelerated, against the real HUD under Wine.

    source scripts/wine-programs.sh; python3 bench/wine_day.py [--minutes 120] [--tables 24]
    python3 bench/wine_day.py --ci        # the few minutes CI runs: fails on growth

Every table has a full HUD (nine seats of statistics and the menu icon). After every
"hand" (one every --hand seconds per table, the tables taking turns) every seat's
statistic changes and the table refreshes. About every --churn seconds a table closes
and a new one opens (a new window handle, a new HUD id and new items), and every fifth
time a HUD is replaced on its table instead ("new" again for its id). Now and then the
pointer rests on a statistic (its tooltip), drags a seat with the right button, and
opens and closes a seat's popup. The HUD reports its resources every --report seconds
(the program's test and benchmark switch GLIMMERSTACKHUD_TEST_REPORT_MS).

The verdict, from the HUD's resource lines after --warmup minutes and from what the
client received:
- every own count (GDI objects, device contexts, windows, timers, hooks, kernel
  handles, menus) at a state (tables, items) seen before is back at the value that
  state had first, within the slack of what a tooltip, popup or menu open at that
  moment holds; and the HUD judged no leak;
- the working set grows by at most 1 MiB per hour (least-squares slope over the
  samples after warm-up; too noisy to judge on runs under 30 minutes, where it is
  only printed);
- no error line in the HUD's log;
- no gap between the client's keep-alives longer than 250 ms;
- every client line taken: the HUD logs every command (GSKH:LogCommands), and the
  count it executed equals the count sent.
The script prints the figures and "VERDICT: PASS" or "VERDICT: FAIL: ..." and exits 1 on
a failure.
"""

import argparse
import datetime
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
from hudsession import TableSession, statistic_line  # noqa: E402

TAB = "\t"
SCREEN_W, SCREEN_H = 1280, 1024
TABLE_W, TABLE_H = 300, 200
SLACK = {"GDI objects": 16, "device contexts": 4, "windows": 4, "timers": 4, "hooks": 4, "kernel handles": 8,
         "menus": 4}
COUNTS = re.compile(r"tables (\d+), items (\d+); held: (.*?); the system: (.*)$")
SYSTEM = re.compile(r"working set (\d+)")


def command(*fields):
    return TAB.join(str(f) for f in fields)


class Day:
    def __init__(self, env, options):
        self.env, self.options = env, options
        self.directory = Path(tempfile.mkdtemp(prefix="hud-bench-day-"))
        self.tables = {}  # HUD id -> (TableSession, slot)
        self.next_id = 1
        self.sent = 0
        # Kept as the day goes, so that a day cut short still says what it saw.
        self.hands = self.churns = self.pointer_uses = 0
        self.elapsed = 0.0
        self.random = random.Random(7)
        self.hud = TableSession(env)

    # -- the client ---------------------------------------------------------------------

    def send(self, lines):
        self.sent += sum(1 for line in lines if not line.startswith("!"))
        self.hud.send(lines)

    def slot_origin(self, slot):
        columns = SCREEN_W // (TABLE_W + 10)
        return 5 + (slot % columns) * (TABLE_W + 10), 5 + (slot // columns) * (TABLE_H + 40)

    def open_table(self, slot):
        table = TableSession(self.env)
        x, y = self.slot_origin(slot)
        table.start_table(x, y, TABLE_W, TABLE_H, "208040", title="Day %d" % slot)
        hud_id = self.next_id
        self.next_id += 1
        self.tables[hud_id] = (table, slot)
        self.send(self.hud_lines(hud_id, table))
        return hud_id

    def item(self, hud_id, seat):
        return hud_id * 10 + seat

    def hud_lines(self, hud_id, table):
        lines = [command("GSKH:WindowUpdater", hud_id, "new", table.hwnd, "Day Poker", "default",
                         "%d,0,%d,%d" % (TABLE_W, TABLE_W, TABLE_H), 0)]
        for seat in range(9):
            item = self.item(hud_id, seat)
            lines += [statistic_line(item, 5 + (seat % 3) * 95, 30 + (seat // 3) * 50, "0"),
                      command("GSKH:TableItem", item, "setToolTip", "VPIP seat %d" % seat),
                      command("GSKH:WindowUpdater", hud_id, "addTableItem", item, 0),
                      command("GSKH:WindowUpdater", hud_id, "showTableItem", item)]
        popup, shown = self.item(hud_id, 9), 900000 + hud_id
        lines += [statistic_line(shown, 0, 0, "details"), command("GSKH:TableItem", popup, "new", "TableItemPopup"),
                  command("GSKH:TableItem", popup, "setPopup", shown),
                  command("GSKH:TableItem", self.item(hud_id, 0), "setPopup", popup),
                  command("GSKH:WindowUpdater", hud_id, "refresh")]
        return lines

    def hand(self, hud_id, number):
        lines = [command("GSKH:TableItemText", self.item(hud_id, seat), "setText", "%d" % ((number * 7 + seat) % 100))
                 for seat in range(9)]
        self.send(lines + [command("GSKH:WindowUpdater", hud_id, "refresh")])

    def close_table(self, hud_id):
        table, slot = self.tables.pop(hud_id)
        lines = [command("GSKH:WindowUpdater", hud_id, "delete")]
        lines += [command("GSKH:TableItem", self.item(hud_id, seat), "delete") for seat in range(10)]
        lines.append(command("GSKH:TableItem", 900000 + hud_id, "delete"))
        self.send(lines)
        table.close()
        return slot

    def replace_hud(self, hud_id):
        table, _ = self.tables[hud_id]
        lines = [command("GSKH:TableItem", self.item(hud_id, seat), "delete") for seat in range(10)]
        lines.append(command("GSKH:TableItem", 900000 + hud_id, "delete"))
        self.send(lines + self.hud_lines(hud_id, table))

    # -- the player's pointer -----------------------------------------------------------

    def use_pointer(self):
        hud_id = self.random.choice(list(self.tables))
        table, _ = self.tables[hud_id]
        seat = self.random.randrange(9)
        x = table.client[0] + 5 + (seat % 3) * 95 + 4
        y = table.client[1] + 30 + (seat // 3) * 50 + 4
        what = self.random.choice(["tooltip", "drag", "popup"])
        self.env.xdotool("mousemove", x, y)
        if what == "tooltip":
            time.sleep(0.8)
        elif what == "drag":
            self.env.xdotool("mousedown", 3)
            for step in range(5):
                self.env.xdotool("mousemove", x + step * 3, y + step)
                time.sleep(0.05)
            self.env.xdotool("mouseup", 3)
        else:
            # The first seat opens its popup; a click elsewhere closes it.
            x, y = table.client[0] + 9, table.client[1] + 34
            self.env.xdotool("mousemove", x, y)
            self.env.xdotool("click", 1)
            time.sleep(0.8)
            self.env.xdotool("mousemove", 2, SCREEN_H - 2)
            self.env.xdotool("click", 1)
        self.env.xdotool("mousemove", 2, SCREEN_H - 2)

    # -- the day ---------------------------------------------------------------------------

    def run(self):
        o = self.options
        self.env.env["GLIMMERSTACKHUD_TEST_REPORT_MS"] = str(int(o.report * 1000))
        self.hud.start_hud("--no-revive")
        # The directory opens the log, so its own line is the one no log shows executed.
        self.hud.send([command("GSKH:Directory", harness.win_path(self.directory))])
        self.send([command("GSKH:LogCommands", "true"), command("GSKH:Base", 0)])
        for slot in range(o.tables):
            self.open_table(slot)
        self.hud.send(["!echo tables-up"])
        self.hud.wait_for("echo tables-up", 600)
        started = time.monotonic()
        end = started + o.minutes * 60
        hand_every = o.hand / max(len(self.tables), 1)
        next_hand = next_churn = next_pointer = started
        while time.monotonic() < end:
            now = time.monotonic()
            self.elapsed = now - started
            if now >= next_hand:
                ids = sorted(self.tables)
                self.hand(ids[self.hands % len(ids)], self.hands)
                self.hands += 1
                next_hand += hand_every
            if now >= next_churn and now > started + 1:
                self.churns += 1
                victim = self.random.choice(sorted(self.tables))
                if self.churns % 5 == 0:
                    self.replace_hud(victim)
                else:
                    self.open_table(self.close_table(victim))
                next_churn = now + o.churn
            if now >= next_pointer:
                self.use_pointer()
                self.pointer_uses += 1
                next_pointer = time.monotonic() + o.pointer
            time.sleep(0.01)
        self.elapsed = time.monotonic() - started
        self.hud.send(["!flush", "!echo day-over"])
        self.hud.wait_for("echo day-over", 600)
        time.sleep(2 * o.report + 1)
        for hud_id in list(self.tables):
            self.tables.pop(hud_id)[0].close()
        self.hud.close()

    # -- the verdict -----------------------------------------------------------------------

    def verdict(self):
        o = self.options
        log = harness.read_log(self.directory)
        failures = []
        samples = []
        for line in log:
            if line.category != "Resources":
                continue
            match = COUNTS.search(line.message)
            if not match:
                continue
            counts = {}
            for part in match.group(3).split(", "):
                name, _, value = part.rpartition(" ")
                counts[name] = int(value)
            working = SYSTEM.search(match.group(4))
            samples.append((stamp_s(line), int(match.group(1)), int(match.group(2)), counts,
                            int(working.group(1)) if working else None, line.message.startswith("At exit")))
        if not samples:
            return ["no resource lines in the HUD's log"], {}
        start = samples[0][0] + o.warmup * 60
        steady = [s for s in samples if s[0] >= start and not s[5] and s[1] > 0]
        figures = {"samples": len(samples), "after warm-up": len(steady), "hands": self.hands,
                   "tables closed or replaced": self.churns, "pointer uses": self.pointer_uses,
                   "duration min": round(self.elapsed / 60, 1)}
        first_at_state = {}
        worst = {}
        for _, tables, items, counts, _, _ in steady:
            base = first_at_state.setdefault((tables, items), counts)
            for kind, value in counts.items():
                worst[kind] = max(worst.get(kind, 0), value - base[kind])
        figures["largest rise at a state seen before"] = worst
        for kind, rise in worst.items():
            if rise > SLACK.get(kind, 0):
                failures.append("%s rose by %d at a state seen before (slack %d)" % (kind, rise, SLACK[kind]))
        leaks = [l.message for l in log if l.category == "Resources (Error)" and l.message.startswith("Leak of")]
        failures += ["the HUD judged a leak: " + m for m in leaks]
        points = [(s[0] / 3600.0, s[4] / 1048576.0) for s in steady if s[4] is not None]
        if len(points) >= 3:
            slope = least_squares_slope(points)
            figures["working set MiB first, last"] = (round(points[0][1], 1), round(points[-1][1], 1))
            figures["working set slope MiB/h"] = round(slope, 2)
            if self.elapsed >= 30 * 60 and slope > 1.0:
                failures.append("the working set grew by %.2f MiB per hour" % slope)
        errors = [l for l in log if l.category.endswith("(Error)")]
        figures["error lines"] = len(errors)
        if errors:
            failures.append("%d error lines, the first: [%s] %s" % (len(errors), errors[0].category,
                                                                     errors[0].message))
        # Only the day itself counts: not the start of 24 tables, nor their closing at the end.
        day = self.hud.output
        marks = [i for i, line in enumerate(day) if "echo tables-up" in line or "echo day-over" in line]
        if marks:
            day = day[marks[0]:marks[1] if len(marks) == 2 else len(day)]
        pings = [float(line.split()[0]) for line in day if line.endswith("recv " + harness.KEEP_ALIVE)]
        gaps = [b - a for a, b in zip(pings, pings[1:])]
        if gaps:
            figures["keep-alive gap median, max ms"] = (round(statistics.median(gaps)), round(max(gaps)))
            if max(gaps) > 250:
                failures.append("a keep-alive gap of %d ms" % max(gaps))
        else:
            failures.append("no keep-alives")
        executed = sum(1 for l in log if l.message.startswith("Executing command: "))
        figures["lines sent, executed"] = (self.sent, executed)
        if executed != self.sent:
            failures.append("%d lines sent, %d executed" % (self.sent, executed))
        return failures, figures


def stamp_s(line):
    return datetime.datetime.strptime(line.stamp, "%Y/%m/%d %H:%M:%S.%f").timestamp()


def least_squares_slope(points):
    mean_x = statistics.fmean(p[0] for p in points)
    mean_y = statistics.fmean(p[1] for p in points)
    num = sum((x - mean_x) * (y - mean_y) for x, y in points)
    den = sum((x - mean_x) ** 2 for x, _ in points)
    return num / den if den else 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--minutes", type=float, default=120)
    parser.add_argument("--tables", type=int, default=24)
    parser.add_argument("--hand", type=float, default=4.0, help="seconds between a table's hands")
    parser.add_argument("--churn", type=float, default=60.0, help="seconds between tables closing or replaced")
    parser.add_argument("--pointer", type=float, default=15.0, help="seconds between uses of the pointer")
    parser.add_argument("--report", type=float, default=30.0, help="seconds between the HUD's resource lines")
    parser.add_argument("--warmup", type=float, default=5.0, help="minutes before the verdict looks")
    parser.add_argument("--ci", action="store_true", help="the few minutes CI runs")
    options = parser.parse_args()
    if options.ci:
        options.minutes, options.tables, options.hand, options.churn = 2.5, 6, 1.5, 15
        options.pointer, options.report, options.warmup = 6, 2, 0.5
    env = harness.environment()
    day = Day(env, options)
    stopped = None
    try:
        day.run()
    except Exception as error:  # the day cut short: what it saw until then is still judged
        stopped = "the day stopped after %.1f min: %s: %s" % (day.elapsed / 60, type(error).__name__, error)
    failures, figures = day.verdict()
    if stopped:
        failures.insert(0, stopped)
    for name, value in figures.items():
        print("%s: %s" % (name, value))
    if failures:
        print("VERDICT: FAIL: " + "; ".join(failures))
        # Kept for a failed run: its resource and leak lines name the kind.
        print("the HUD's log stays in %s" % day.directory)
        return 1
    shutil.rmtree(day.directory, True)
    print("VERDICT: PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
