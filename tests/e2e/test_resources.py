"""The HUD's account of its resources, and the HUD at the system's limits, on the
real program under Wine: the periodic resource line with its own counts and the
system's figures, steady counts over a session of refreshes, and creation of GDI
objects, device contexts and windows refused for a while by the program's
test-only switch (GLIMMERSTACKHUD_TEST_REFUSE) while the client goes on."""

import re
import shutil
import tempfile
import time
import unittest
from pathlib import Path

import harness
from hudsession import TableSession, TableTestCase, error_lines, statistic_line
from pngfile import solid_png

TAB = "\t"
TABLE_X, TABLE_Y, TABLE_W, TABLE_H = 120, 120, 640, 480
FELT = "208040"
RED = (250, 20, 20)
HOVER = (300, 300)
# The refusals, from the HUD's start: each long enough to span several of the
# covers' steps, with room between them for the cover to come right.
EPISODES = [("gdi", 14000), ("dc", 22000), ("window", 30000)]
EPISODE_MS = 4000

COUNTS = re.compile(r"tables (\d+), items (\d+); held: (.*?); the system: (.*)$")


def command(*fields):
    return TAB.join(str(f) for f in fields)


def resource_lines(directory):
    return [line.message for line in harness.read_log(directory) if line.category == "Resources"]


def held(message):
    """The counts of a resource line: (tables, items, {kind: count}, system figures text)."""
    match = COUNTS.search(message)
    counts = {}
    for part in match.group(3).split(", "):
        name, _, value = part.rpartition(" ")
        counts[name] = int(value)
    return int(match.group(1)), int(match.group(2)), counts, match.group(4)


class ResourcesUnderWine(TableTestCase):
    def setUp(self):
        self.saved = dict(self.env.env)
        self.addCleanup(self.restore)

    def restore(self):
        self.env.env.clear()
        self.env.env.update(self.saved)

    def start(self, directory, **switches):
        self.env.env["GLIMMERSTACKHUD_TEST_REPORT_MS"] = "1000"
        for name, value in switches.items():
            self.env.env[name] = value
        solid_png(Path(directory) / "Data" / "Images" / "Test" / "red.png", 30, 20, RED)
        session = TableSession(self.env)
        self.addCleanup(session.close)
        session.start_table(TABLE_X, TABLE_Y, TABLE_W, TABLE_H, FELT)
        session.start_hud("--quiet-pings")
        self.started = time.monotonic()
        lines = [command("GSKH:Directory", harness.win_path(directory)), command("GSKH:Base", 0),
                 command("GSKH:WindowUpdater", 1, "new", session.hwnd, "Test Poker", "default",
                         "%d,0,%d,%d" % (TABLE_W, TABLE_W, TABLE_H), 0), "!sleep 500"]
        for seat in range(9):
            item = 10 + seat
            lines += [statistic_line(item, 40 + (seat % 3) * 180, 40 + (seat // 3) * 120, "0"),
                      command("GSKH:WindowUpdater", 1, "addTableItem", item, 0),
                      command("GSKH:WindowUpdater", 1, "showTableItem", item)]
        lines += [command("GSKH:TableItem", 30, "new", "TableItemText", "img", "", 0xFFFFFF, 0,
                          "8,74,Tahoma,90,90,false", "%d,%d" % HOVER, "", "", -1, 0, ""),
                  command("GSKH:TableItemText", 30, "setText", "{IMG:Test/red.png}"),
                  command("GSKH:TableItem", 30, "setToolTip", "Hands 1234"),
                  command("GSKH:WindowUpdater", 1, "addTableItem", 30, 0),
                  command("GSKH:WindowUpdater", 1, "showTableItem", 30),
                  command("GSKH:WindowUpdater", 1, "refresh"), "!echo ready"]
        session.send(lines)
        session.wait_for("echo ready", 180)
        return session

    def hand(self, session, value):
        session.send([command("GSKH:TableItemText", 10 + seat, "setText", str(value + seat)) for seat in range(9)] +
                     [command("GSKH:WindowUpdater", 1, "refresh")])

    def cover_pixels(self):
        shot = self.env.screenshot()
        return [shot.rgb[((TABLE_Y + y) * shot.width + TABLE_X) * 3:((TABLE_Y + y) * shot.width + TABLE_X + TABLE_W) * 3]
                for y in range(TABLE_H)]

    def tooltips(self):
        return [w for w in hudsession_windows(self.env, "Glimmerstack3TableTooltip") if w["mapped"]]

    def at(self, ms):
        """Sleeps until ms after the HUD's start (as near as the test can tell it)."""
        delay = self.started + ms / 1000.0 - time.monotonic()
        if delay > 0:
            time.sleep(delay)

    def test_counts_are_logged_and_hold_steady_over_a_session_of_hands(self):
        directory = harness.data_directory(self)
        session = self.start(directory)
        for value in range(40):
            self.hand(session, value % 4)
            time.sleep(0.25)
        time.sleep(2.5)
        session.close()
        messages = resource_lines(directory)
        self.assertGreaterEqual(len(messages), 5, messages)
        self.assertTrue(messages[-1].startswith("At exit: "), messages[-1])
        tables, items, counts, system = held(messages[-1])
        self.assertEqual(tables, 1)
        self.assertEqual(items, 11, "nine statistics, the image and the menu icon")
        self.assertGreater(counts["windows"], 0)
        self.assertGreater(counts["GDI objects"], 0)
        # Wine keeps no GUI object counts (and reads 0 handles); the working set it does keep.
        print("\nwhat Wine answers: " + system)
        self.assertIn("GDI objects unknown, USER objects unknown", system)
        self.assertRegex(system, r"handles (\d+|unknown), private bytes (\d+|unknown), working set \d+")
        # Hands that repeat the same four states end where they began: the same
        # values at the same state, nothing judged a leak.
        steady = [held(m)[2] for m in messages[1:] if held(m)[:2] == (1, 11)]
        for kind in ("GDI objects", "device contexts", "windows", "timers", "hooks", "kernel handles", "menus"):
            values = {c[kind] for c in steady[2:]}
            self.assertLessEqual(len(values), 2, (kind, [c[kind] for c in steady]))
        self.assertEqual(error_lines(directory), [])

    def test_refused_creation_is_said_once_per_kind_and_every_cover_comes_right(self):
        directory = harness.data_directory(self)
        refuse = ",".join("%s:%d:%d" % (kind, start, EPISODE_MS) for kind, start in EPISODES)
        session = self.start(directory, GLIMMERSTACKHUD_TEST_REFUSE=refuse)
        # The pictures of the two states a fault-free HUD shows.
        self.hand(session, 100)
        time.sleep(2.5)
        reference_b = self.cover_pixels()
        self.hand(session, 0)
        time.sleep(2.5)
        reference_a = self.cover_pixels()
        self.assertNotEqual(reference_a, reference_b)
        counts_before = held(resource_lines(directory)[-1])[2]
        self.assertLess(time.monotonic() - self.started, EPISODES[0][1] / 1000.0,
                        "the HUD took too long to start for the refusals' schedule")

        for episode, (kind, start) in enumerate(EPISODES):
            # A rest at the point of the last one opens no tooltip again: each rest has its own point.
            rest = session.screen_point(HOVER[0] + 4 + 2 * episode, HOVER[1] + 6)
            rest_after = session.screen_point(HOVER[0] + 5 + 2 * episode, HOVER[1] + 9)
            with self.subTest(kind=kind):
                self.at(start + 500)
                # A hand during the refusal; a tooltip asked for while windows are refused.
                self.hand(session, 100)
                self.env.xdotool("mousemove", *rest)
                time.sleep(1.5)
                if kind == "window":
                    self.assertEqual(self.tooltips(), [], "no tooltip while windows are refused")
                self.env.xdotool("mousemove", 1100, 950)
                self.at(start + EPISODE_MS + 2500)
                self.assertEqual(self.cover_pixels(), reference_b, "the hand of the refusal, drawn once it ended")
                self.hand(session, 0)
                time.sleep(2.5)
                self.assertEqual(self.cover_pixels(), reference_a)
                if kind == "window":
                    # Once windows can be made again, resting on the item opens its tooltip.
                    self.env.xdotool("mousemove", *rest_after)
                    deadline = time.monotonic() + 5
                    while not [w for w in self.tooltips() if w["w"] > 10] and time.monotonic() < deadline:
                        time.sleep(0.2)
                    self.assertTrue([w for w in self.tooltips() if w["w"] > 10],
                                    ("the tooltip after the refusal", session.client,
                                     [l.message for l in harness.read_log(directory) if "Tool" in l.category
                                      or "Pointer" in l.category or "(Error)" in l.category][-20:]))
                    self.env.xdotool("mousemove", 1100, 950)
                    time.sleep(3)

        log = harness.read_log(directory)
        refused = [line.message for line in log if line.category == "Resources (Error)"]
        names = {"gdi": "GDI objects", "dc": "device contexts", "window": "windows"}
        for kind, _ in EPISODES:
            said = [m for m in refused if m.startswith("Unable to create %s " % names[kind])]
            self.assertEqual(len(said), 1, (kind, refused))
            again = [l.message for l in log if l.category == "Resources" and
                     l.message.startswith("Creating %s works again" % names[kind])]
            self.assertEqual(len(again), 1, (kind, again))
        # The surface's failures are said once per run of them, not once per step.
        surface = [l for l in log if l.category == "WindowUpdateServer (Error)"]
        self.assertLessEqual(len(surface), 2, [l.message for l in surface])
        counts_after = held(resource_lines(directory)[-1])[2]
        for kind in ("device contexts", "windows", "timers", "hooks", "kernel handles", "menus"):
            self.assertEqual(counts_after[kind], counts_before[kind], kind)
        self.assertLessEqual(abs(counts_after["GDI objects"] - counts_before["GDI objects"]), 1,
                             "the painting surface may be kept or given back")
        session.close()
        self.assertEqual(session.hud.returncode, 0, "the HUD ended in order")


class ACoverRefusedAtOpening(TableTestCase):
    """A table opened while the system refuses windows: its cover comes by itself
    once windows can be made again, drawn as the table opened before the refusal."""

    SIZE = (560, 400)
    PLACES = [(40, 40), (40, 540)]
    WINDOWS_FROM_MS, WINDOWS_FOR_MS = 12000, 5000

    def setUp(self):
        saved = dict(self.env.env)
        self.addCleanup(lambda: (self.env.env.clear(), self.env.env.update(saved)))

    def table_lines(self, number, hwnd):
        width, height = self.SIZE
        lines = [command("GSKH:WindowUpdater", number, "new", hwnd, "Test Poker", "default",
                         "%d,0,%d,%d" % (width, width, height), 0)]
        for seat in range(6):
            item = number * 100 + seat
            lines += [statistic_line(item, 30 + (seat % 3) * 170, 40 + (seat // 3) * 150, str(seat * 11 + 3)),
                      command("GSKH:WindowUpdater", number, "addTableItem", item, 0),
                      command("GSKH:WindowUpdater", number, "showTableItem", item)]
        image = number * 100 + 50
        lines += [command("GSKH:TableItem", image, "new", "TableItemText", "img", "", 0xFFFFFF, 0,
                          "8,74,Tahoma,90,90,false", "260,300", "", "", -1, 0, ""),
                  command("GSKH:TableItemText", image, "setText", "{IMG:Test/red.png}"),
                  command("GSKH:WindowUpdater", number, "addTableItem", image, 0),
                  command("GSKH:WindowUpdater", number, "showTableItem", image),
                  command("GSKH:WindowUpdater", number, "refresh")]
        return lines

    def client_pixels(self, table):
        shot = self.env.screenshot()
        (x, y), (width, height) = table.client, self.SIZE
        return [shot.rgb[((y + row) * shot.width + x) * 3:((y + row) * shot.width + x + width) * 3]
                for row in range(height)]

    def test_a_table_opened_while_windows_are_refused_gets_its_cover_after_the_refusal(self):
        directory = harness.data_directory(self)
        solid_png(Path(directory) / "Data" / "Images" / "Test" / "red.png", 30, 20, RED)
        self.env.env["GLIMMERSTACKHUD_TEST_REFUSE"] = "window:%d:%d" % (self.WINDOWS_FROM_MS, self.WINDOWS_FOR_MS)
        tables = []
        for number, (x, y) in enumerate(self.PLACES, start=1):
            table = TableSession(self.env)
            self.addCleanup(table.close)
            table.start_table(x, y, *self.SIZE, FELT, title="Table %d" % number)
            tables.append(table)
        first, second = tables
        first.start_hud("--quiet-pings")
        started = time.monotonic()
        first.send([command("GSKH:Directory", harness.win_path(directory)), command("GSKH:Base", 0)] +
                   self.table_lines(1, first.hwnd) + ["!echo ready"])
        first.wait_for("echo ready", 180)
        time.sleep(2.5)
        reference = self.client_pixels(first)
        self.assertLess(time.monotonic() - started, self.WINDOWS_FROM_MS / 1000.0 - 1,
                        "the HUD took too long to start for the refusal's schedule")
        felt = self.client_pixels(second)

        time.sleep(max(0.0, started + self.WINDOWS_FROM_MS / 1000.0 + 1 - time.monotonic()))
        first.send(self.table_lines(2, second.hwnd) + ["!echo sent"])
        first.wait_for("echo sent", 60)
        time.sleep(1.5)
        self.assertEqual(self.client_pixels(second), felt, "no cover while windows are refused")

        # The refusal ends at this time of the HUD's clock, which started after the test's: what
        # is measured from here is an upper bound of the time the cover took.
        ended = started + (self.WINDOWS_FROM_MS + self.WINDOWS_FOR_MS) / 1000.0
        time.sleep(max(0.0, ended - time.monotonic()))
        deadline = time.monotonic() + 15
        shown = self.client_pixels(second)
        while shown != reference and time.monotonic() < deadline:
            time.sleep(0.1)
            shown = self.client_pixels(second)
        took = time.monotonic() - ended
        self.assertEqual(shown, reference, "the cover that came after the refusal, drawn as the other")
        print("\nthe refused cover was shown at most %.2f s after the refusal ended" % took)

        first.close()
        log = harness.read_log(directory)
        said = [l.message for l in log if l.message.startswith("Unable to create table cover window")]
        self.assertEqual(len(said), 1, said)
        came = [l.message for l in log if " came after " in l.message]
        self.assertEqual(len(came), 1, came)
        refused = [l.message for l in log if l.category == "Resources (Error)"]
        self.assertEqual(len(refused), 1, refused)
        self.assertEqual([l.message for l in error_lines(directory)
                          if l.category not in ("Resources (Error)", "WindowCoverCreator (Error)")], [])


def hudsession_windows(env, title):
    from hudsession import x_windows
    return x_windows(env, title)


if __name__ == "__main__":
    unittest.main()
