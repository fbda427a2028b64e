"""Soak: 24 tables, 9 seats x 15 statistics each, every statistic changed with "setText"
and each table refreshed, round after round. While it runs, the HUD's resources are
sampled every minute (GDI and USER objects where the platform counts them, handles,
private bytes, windows); at the end the slopes are reported, the log must hold no error
line, and every table's sequence statistic must show the last round.

The sequence statistic carries one colour range per round, each of its own colour, so
the colour of its digits on the last screenshot tells which round the cover shows.

CI runs a short form; the long form by hand, on a prefix of its own:
    HUD_SOAK_MINUTES=60 [HUD_SOAK_OPTION=1] HUD_E2E_WINEPREFIX=~/.cache/glimmerstackhud/wineprefix-soak \\
        python3 -m unittest discover -s tests/e2e -p test_soak.py -v
Samples and the summary go to out/soak-<minutes>min-option<n>.txt, the last screen beside it.
"""

import os
import re
import time
import unittest
from pathlib import Path

import harness
from hudsession import TableSession, TableTestCase, error_lines, statistic_line

MINUTES = float(os.environ.get("HUD_SOAK_MINUTES", "2.5"))
# "GSKH:PerformanceOption" for the run (0, the default: batches on the command thread,
# which pauses 1 ms after each "setText"; 1: batches on the GUI thread's timer).
OPTION = int(os.environ.get("HUD_SOAK_OPTION", "0"))
TABLES = 24
SEATS = 9
STATS = 15
COLUMNS, ROWS = 4, 6
TABLE_W, TABLE_H = 300, 150
SEQ_X, SEQ_Y = 4, 4
TABLE_RGB = (0x20, 0x80, 0x40)
STAT_RANGES = "0,20,255|20,40,65535|40,100,65280"
RESOURCES = re.compile(r"info resources gdi=(\S+) user=(\S+) handles=(\d+) private=(\d+) working=(\d+) windows=(\d+)")


def round_colour(number):
    """The colour (r, g, b) of the sequence statistic's digits in round `number`."""
    return 1 + number % 250, 16 + number // 250, 200


def client_colour(rgb):
    r, g, b = rgb
    return r | g << 8 | b << 16


def table_origin(index):
    return 10 + (index % COLUMNS) * 320, 10 + (index // COLUMNS) * 170


def item_id(table, seat, stat):
    return 1 + table * 200 + seat * STATS + stat


def seq_id(table):
    return 1 + table * 200 + 199


def slope_per_hour(samples, key):
    """Least-squares slope of samples[key] over their minutes, per hour."""
    points = [(s["minute"], s[key]) for s in samples if s.get(key) is not None]
    if len(points) < 2:
        return None
    mean_x = sum(x for x, _ in points) / len(points)
    mean_y = sum(y for _, y in points) / len(points)
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    return 60 * sum((x - mean_x) * (y - mean_y) for x, y in points) / spread if spread else None


class SoakTest(TableTestCase):
    def setUp(self):
        self.tables = []
        self.hud = TableSession(self.env)
        self.addCleanup(self.close_all)

    def close_all(self):
        self.hud.close()
        for table in self.tables:
            table.close()

    def creation_lines(self, table_index, hwnd, max_rounds):
        table_id = table_index + 1
        lines = ["GSKH:WindowUpdater\t%d\tnew\t%d\tStars\tnine\t0,0,%d,%d\t0" % (table_id, hwnd, TABLE_W, TABLE_H)]
        ranges = "|".join("%d,%s,%d" % (n, n + 0.5, client_colour(round_colour(n))) for n in range(max_rounds + 1))
        ids = [seq_id(table_index)]
        lines.append(statistic_line(seq_id(table_index), SEQ_X, SEQ_Y, font="10,74,Tahoma,90,92,false", ranges=ranges))
        for seat in range(SEATS):
            left, top = 56 + (seat % 3) * 82, 4 + (seat // 3) * 48
            for stat in range(STATS):
                ident = item_id(table_index, seat, stat)
                ids.append(ident)
                lines.append(statistic_line(ident, left + (stat % 3) * 28, top + (stat // 3) * 9,
                                            font="7,74,Tahoma,90,90,false", back=0, ranges=STAT_RANGES))
        for ident in ids:
            lines.append("GSKH:WindowUpdater\t%d\taddTableItem\t%d\t0" % (table_id, ident))
            lines.append("GSKH:WindowUpdater\t%d\tshowTableItem\t%d" % (table_id, ident))
        return lines

    def round_lines(self, number):
        lines = []
        for table in range(TABLES):
            lines.append("GSKH:TableItemText\t%d\tsetText\t%d" % (seq_id(table), number))
            for seat in range(SEATS):
                for stat in range(STATS):
                    ident = item_id(table, seat, stat)
                    lines.append("GSKH:TableItemText\t%d\tsetText\t%d" % (ident, (number * 7 + ident) % 100))
            lines.append("GSKH:WindowUpdater\t%d\trefresh" % (table + 1))
        return lines

    def sample(self, minute, samples):
        marker = "sample %d" % len(samples)
        self.hud.send(["!resources", "!echo " + marker])
        self.hud.wait_for("echo " + marker, 120)
        line = [l for l in self.hud.output if "info resources" in l][-1]
        match = RESOURCES.search(line)
        gdi, user, handles, private, working, windows = match.groups()
        samples.append({"minute": minute, "gdi": None if gdi == "n/a" else int(gdi),
                        "user": None if user == "n/a" else int(user), "handles": int(handles),
                        "private": int(private), "working": int(working), "windows": int(windows)})

    def shown_round(self, shot, table_index, candidates):
        """Which of the candidate rounds' colours the table's sequence statistic shows."""
        x0, y0 = table_origin(table_index)
        found = set()
        for y in range(y0 + SEQ_Y, y0 + SEQ_Y + 18):
            for x in range(x0 + SEQ_X, x0 + SEQ_X + 40):
                found.add(shot.pixel(x, y))
        return [number for number in candidates if round_colour(number) in found]

    def test_soak(self):
        directory = harness.data_directory(self)
        max_rounds = int(MINUTES * 60) + 10
        for index in range(TABLES):
            table = TableSession(self.env)
            self.tables.append(table)
            x, y = table_origin(index)
            table.start_table(x, y, TABLE_W, TABLE_H, title="Soak %d" % index)
        self.hud.start_hud("--quiet-pings", "--connect-timeout", "600000", "--flush-timeout", "600000")
        # The rest of a batch that switches the commands to the GUI thread is dropped: the option goes alone.
        self.hud.send(["GSKH:Directory\t" + harness.win_path(directory), "GSKH:PerformanceOption\t%d" % OPTION,
                       "!flush", "!sleep 500"])
        for index, table in enumerate(self.tables):
            self.hud.send(self.creation_lines(index, table.hwnd, max_rounds))
        self.hud.send(["!flush", "!echo created"])
        self.hud.wait_for("echo created", 600)

        samples = []
        started = time.monotonic()
        self.sample(0.0, samples)
        number = 0
        round_seconds = []
        while time.monotonic() - started < MINUTES * 60 and number < max_rounds:
            begun = time.monotonic()
            number += 1
            self.hud.send(self.round_lines(number) + ["!flush", "!echo round %d" % number])
            self.hud.wait_for("echo round %d" % number, 120)
            round_seconds.append(time.monotonic() - begun)
            minute = (time.monotonic() - started) / 60
            if minute >= len(samples):
                self.sample(minute, samples)
            time.sleep(max(0.0, 1.0 - (time.monotonic() - begun)))
        last = number

        # The last batch was taken; wait until every cover shows its last round.
        deadline = time.monotonic() + 60
        while True:
            shot = self.env.screenshot()
            showing = [self.shown_round(shot, index, [last, last - 1]) for index in range(TABLES)]
            if all(rounds == [last] for rounds in showing) or time.monotonic() > deadline:
                break
            time.sleep(1)
        self.sample((time.monotonic() - started) / 60, samples)
        self.hud.send(["!flush"])
        errors = error_lines(directory)

        report = self.report(samples, round_seconds, last, showing, errors)
        print("\n" + report)
        out = harness.REPO / "out"
        out.mkdir(exist_ok=True)
        name = "soak-%gmin-option%d" % (MINUTES, OPTION)
        (out / (name + ".txt")).write_text(report + "\n")
        shot_path = out / (name + ".ppm")
        shot_path.write_bytes(b"P6 %d %d 255\n" % (shot.width, shot.height) + shot.rgb)

        self.assertEqual(errors, [], "error lines in the log")
        missing = [index for index, rounds in enumerate(showing) if rounds != [last]]
        self.assertEqual(missing, [], "tables whose sequence statistic does not show round %d" % last)
        first, end = samples[0], samples[-1]
        # The first sample may come before every cover's window exists: windows are
        # compared from the minute after, as the slopes are.
        settled = samples[1] if len(samples) > 1 else first
        self.assertEqual(end["windows"], settled["windows"], "the HUD's window count changed")
        self.assertLessEqual(end["handles"], first["handles"] + 16, "the HUD's handle count grew")
        self.assertLessEqual(end["private"] - first["private"], 32 << 20, "the HUD's private bytes grew")

    def report(self, samples, round_seconds, last, showing, errors):
        lines = ["soak: %d tables x %d statistics, performance option %d, %g minutes, %d rounds "
                 "(median round %.2f s, max %.2f s)" % (TABLES, SEATS * STATS + 1, OPTION, MINUTES, last, sorted(round_seconds)[len(round_seconds) // 2],
                    max(round_seconds))]
        lines.append("minute  gdi   user  handles  private_kb  working_kb  windows")
        for s in samples:
            lines.append("%6.1f  %-5s %-5s %7d  %10d  %10d  %7d" % (
                s["minute"], s["gdi"] if s["gdi"] is not None else "n/a",
                s["user"] if s["user"] is not None else "n/a", s["handles"], s["private"] // 1024,
                s["working"] // 1024, s["windows"]))
        for key, unit, scale in (("gdi", "objects", 1), ("user", "objects", 1), ("handles", "handles", 1),
                                 ("private", "KB", 1024), ("working", "KB", 1024), ("windows", "windows", 1)):
            slope = slope_per_hour(samples[1:] if len(samples) > 2 else samples, key)
            lines.append("slope of %s after the first minute: %s" % (
                key, "n/a" if slope is None else "%+.1f %s per hour" % (slope / scale, unit)))
        lines.append("tables showing the last round: %d of %d" % (sum(r == [last] for r in showing), TABLES))
        lines.append("error lines in the log: %d" % len(errors))
        return "\n".join(lines)


if __name__ == "__main__":
    unittest.main()
