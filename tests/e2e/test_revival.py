"""A HUD that comes back: hudctl (the client library with keep_state) over three
tables with full HUDs; the HUD process is killed mid-session, and the library
starts a new one, rebuilds every cover and then sends the lines queued during
the outage, in order, with one notice to the caller. A HUD program that exits at
once is given up after three tries, with the status and its text."""

import re
import shutil
import subprocess
import threading
import tempfile
import time
import unittest
from pathlib import Path

import harness
from hudsession import TableSession, TableTestCase, statistic_line

TAB = "\t"
TABLES = [(20, 20), (460, 20), (20, 400)]
TABLE_W, TABLE_H = 400, 300
FELT = "208040"
RESTARTED = "-1\tHud\trestarted"


def command(*fields):
    return TAB.join(str(f) for f in fields)


class HudComesBack(TableTestCase):
    def test_a_killed_hud_is_back_with_every_cover_and_the_lines_of_the_outage(self):
        directory = harness.data_directory(self)
        tables = []
        for index, (x, y) in enumerate(TABLES):
            table = TableSession(self.env)
            self.addCleanup(table.close)
            table.start_table(x, y, TABLE_W, TABLE_H, FELT, title="Table %d" % index)
            tables.append(table)
        session = tables[0]
        client_log = Path(tempfile.mkdtemp(prefix="hud-e2e-revival-")) / "client.log"
        self.addCleanup(shutil.rmtree, client_log.parent, True)
        session.start_hud("--quiet-pings", "--client-log", harness.win_path(client_log))
        lines = [command("GSKH:Directory", harness.win_path(directory)), command("GSKH:LogCommands", "true"),
                 command("GSKH:Base", 0)]
        for index, table in enumerate(tables):
            number = index + 1
            lines.append(command("GSKH:WindowUpdater", number, "new", table.hwnd, "Test Poker", "default",
                                 "%d,0,%d,%d" % (TABLE_W, TABLE_W, TABLE_H), 0))
            lines.append("!sleep 300")
            for seat in range(9):
                item = number * 100 + seat
                lines += [statistic_line(item, 10 + (seat % 3) * 130, 30 + (seat // 3) * 90, str(seat)),
                          command("GSKH:TableItemText", item, "setText", str(seat * 7 + number)),
                          command("GSKH:WindowUpdater", number, "addTableItem", item, 0),
                          command("GSKH:WindowUpdater", number, "showTableItem", item)]
            lines.append(command("GSKH:WindowUpdater", number, "refresh"))
        lines.append("!echo ready")
        session.send(lines)
        session.wait_for("echo ready", 180)
        time.sleep(3)
        before = self.covers()

        session.send(["!kill-server"])
        killed = time.monotonic()
        # Lines during the outage: invisible changes whose order the new HUD's log shows.
        outage = [command("GSKH:TableItem", 100 + n % 9, "setToolTip", "outage %d" % n) for n in range(12)]
        session.send(outage)
        session.wait_for("recv " + RESTARTED, 60)
        restarted = time.monotonic()
        deadline = restarted + 20
        while not self.same_covers(before, self.covers()) and time.monotonic() < deadline:
            time.sleep(0.1)
        back = time.monotonic()
        after = self.covers()
        if not self.same_covers(before, after):
            failed = Path(tempfile.gettempdir()) / "hud-revival-failed"
            shutil.copytree(directory, failed, dirs_exist_ok=True)
            for name, rows in (("before", before), ("after", after)):
                (failed / (name + ".ppm")).write_bytes(b"P6 %d %d 255\n" % (TABLE_W, len(rows)) + b"".join(rows))
        self.assertTrue(self.same_covers(before, after), "every cover as it was before the kill")
        print("\nkill to notice %.2f s, to every cover back %.2f s" % (restarted - killed, back - killed))

        session.send(["!sleep 1000", "!echo after"])
        session.wait_for("echo after", 60)
        notices = [line for line in session.output if line.endswith("recv " + RESTARTED)]
        self.assertEqual(len(notices), 1, session.output[-40:])
        runs = harness.read_log(directory)
        executed = [line.message[len("Executing command: "):] for line in runs
                    if line.message.startswith("Executing command: ")]
        tips = [text for text in executed if "setToolTip" in text]
        self.assertEqual(tips, outage, "the outage's lines, once each and in order")
        began = max(i for i, line in enumerate(runs) if line.message == "Hud process began.")
        second = [line.message[len("Executing command: "):] for line in runs[began:]
                  if line.message.startswith("Executing command: ")]
        self.assertIn(outage[0], second, "the outage's lines reached the new HUD")
        rebuilt = [i for i, text in enumerate(second) if "\tnew\t" in text and text.startswith("GSKH:WindowUpdater")]
        self.assertEqual(len(rebuilt), 3, "every table made again")
        self.assertLess(max(rebuilt), second.index(outage[0]), "the state first, then the queued lines")
        self.assertRegex(client_log.read_text(), r"Restarted: the HUD \(process \d+\) ended with exit code 9")

    def test_a_hud_that_exits_at_once_is_given_up_after_three_tries(self):
        # The program at the HUD's path is swapped, once the first HUD runs, for one
        # that exits at once (the C example, which finds no HUD at its own path).
        folder = Path(tempfile.mkdtemp(prefix="hud-e2e-giveup-"))
        self.addCleanup(shutil.rmtree, folder, True)
        hud = folder / "hud.exe"
        shutil.copy(harness.program("GlimmerstackHud.exe"), hud)
        session = TableSession(self.env)
        self.addCleanup(session.close)
        session.hud = self.env.wine(self.env.program("hudctl.exe"), "--start", harness.win_path(hud),
                                    "--quiet-pings", stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True)
        threading.Thread(target=session._read, daemon=True).start()
        session.send(["!echo up"])
        session.wait_for("echo up", 180)
        hud.rename(folder / "first.exe")
        shutil.copy(harness.program("client_example.exe"), hud)
        shutil.copy(harness.program("client_example.exe").parent / "gshudclient.dll", folder / "gshudclient.dll")
        session.send(["!kill-server", "!sleep 500", "GSKH:Close\t", "!echo sent"])
        line = session.wait_for("gave up:", 120)
        self.assertIn("the HUD ended 3 times within 5 minutes", line)
        self.assertIn("it is not started again", line)
        session.hud.wait(timeout=60)
        self.assertNotEqual(session.hud.returncode, 0, "the next line could not be sent: " + "\n".join(session.output))

    @staticmethod
    def same_covers(before, after):
        """Every pixel the covers drew is back; where the felt showed through, the X server
        (without a compositor) may show the stale black the killed HUD's windows left."""
        felt, black = bytes.fromhex(FELT), b"\0\0\0"
        for old, new in zip(before, after):
            if old == new:
                continue
            for i in range(0, len(old), 3):
                was, now = old[i:i + 3], new[i:i + 3]
                if was != now and not (was == felt and now == black):
                    return False
        return True

    def covers(self):
        shot = self.env.screenshot()
        return [shot.rgb[((y + row) * shot.width + x) * 3:((y + row) * shot.width + x + TABLE_W) * 3]
                for x, y in TABLES for row in range(0, TABLE_H, 2)]


if __name__ == "__main__":
    unittest.main()
