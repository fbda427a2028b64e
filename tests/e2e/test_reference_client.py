"""A tracker developer's first client: tests/e2e/reference_client, written from
docs/protocol.md alone (it shares no code with hudctl or the HUD), drives the real
HUD over a test table under Wine. It connects, lays two statistics on the table and
hears the report of a right-button drag, which xdotool performs; and it plays the
reference's worked session, which must run as written."""

import queue
import re
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

import harness
from hudsession import TableSession

TAB = "\t"
REFERENCE = harness.REPO / "docs" / "protocol.md"
TABLE_X, TABLE_Y, TABLE_W, TABLE_H = 100, 100, 640, 480
RED, BLUE = (230, 30, 30), (30, 30, 230)
VPIP_AT, PFR_AT = (200, 150), (200, 200)
DRAG = (60, 40)


def colour(rgb):
    r, g, b = rgb
    return r | g << 8 | b << 16


def line(*fields):
    return TAB.join(str(f) for f in fields)


class ReferenceClient(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        reason = harness.requires_programs("GlimmerstackHud.exe", "testtable.exe", "reference_client.exe")
        if reason:
            raise unittest.SkipTest(reason)
        cls.env = harness.environment()

    def start_client(self, lines, until=None, timeout_ms=300000):
        script = Path(tempfile.mkstemp(prefix="hud-reference-", suffix=".txt")[1])
        self.addCleanup(script.unlink)
        script.write_text("\n".join(lines) + "\n")
        client = self.env.wine(harness.program("reference_client.exe"), "--start",
                               harness.win_path(harness.program("GlimmerstackHud.exe")),
                               *(["--until", until] if until else []), "--timeout", timeout_ms,
                               harness.win_path(script), stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
        self.output = []
        printed = queue.Queue()

        def read():
            for text in client.stdout:
                self.output.append(text.rstrip("\r\n"))
                printed.put(self.output[-1])
            printed.put(None)

        threading.Thread(target=read, daemon=True).start()
        return client, printed

    def wait_for_line(self, printed, start, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                text = printed.get(timeout=1)
            except queue.Empty:
                continue
            if text is None:
                break
            if text.startswith(start):
                return text
        self.fail("the client printed no %r line; it printed:\n%s" % (start, "\n".join(self.output)))

    def wait_for_pixel(self, session, point, rgb, timeout):
        deadline = time.monotonic() + timeout
        seen = None
        while time.monotonic() < deadline:
            seen = self.env.screenshot().pixel(*session.screen_point(*point))
            # The cover's pixels pass through premultiplication: allow a step of rounding.
            if all(abs(a - b) <= 2 for a, b in zip(seen, rgb)):
                return
            time.sleep(0.5)
        self.fail("layout point %s shows %s, not %s" % (point, seen, rgb))

    def test_connects_shows_statistics_and_hears_a_drag(self):
        session = TableSession(self.env)
        self.addCleanup(session.close)
        hwnd = session.start_table(TABLE_X, TABLE_Y, TABLE_W, TABLE_H)
        directory = harness.data_directory(self)
        font = "8,74,Tahoma,90,92,false"
        lines = [
            line("GSKH:Directory", harness.win_path(directory)),
            line("GSKH:WindowUpdater", 1, "new", hwnd, "Test", "9max", "%d,0,%d,%d" % (TABLE_W, TABLE_W, TABLE_H), 0),
            line("GSKH:TableItem", 10, "new", "TableItemText", "vpip", "23", colour((255, 255, 255)), colour(RED),
                 font, "%d,%d" % VPIP_AT, "", "", 0, 0, ""),
            line("GSKH:TableItem", 11, "new", "TableItemText", "pfr", "17", colour((255, 255, 255)), colour(BLUE),
                 font, "%d,%d" % PFR_AT, "", "", 0, 0, ""),
            line("GSKH:WindowUpdater", 1, "addTableItem", 10, 0),
            line("GSKH:WindowUpdater", 1, "showTableItem", 10),
            line("GSKH:WindowUpdater", 1, "addTableItem", 11, 0),
            line("GSKH:WindowUpdater", 1, "showTableItem", 11),
            line("GSKH:WindowUpdater", 1, "refresh"),
        ]
        end = (VPIP_AT[0] + DRAG[0], VPIP_AT[1] + DRAG[1])
        client, printed = self.start_client(lines, "setPosition\t%d,%d" % end)
        self.wait_for_line(printed, "sent %d" % len(lines), 300)

        # Each statistic's background corner (its 1-pixel margin) is opaque in its colour.
        self.wait_for_pixel(session, VPIP_AT, RED, 60)
        self.wait_for_pixel(session, PFR_AT, BLUE, 60)

        grab = (VPIP_AT[0] + 2, VPIP_AT[1] + 2)
        self.env.xdotool("mousemove", *session.screen_point(*grab))
        time.sleep(0.3)
        self.env.xdotool("mousedown", 3)
        time.sleep(0.2)
        for step in (1, 2, 3):
            self.env.xdotool("mousemove", *session.screen_point(grab[0] + DRAG[0] * step // 3,
                                                                grab[1] + DRAG[1] * step // 3))
            time.sleep(0.15)
        self.env.xdotool("mouseup", 3)

        try:
            client.wait(timeout=120)
        except subprocess.TimeoutExpired:
            client.kill()
        time.sleep(0.2)  # the reader takes the last lines
        output = "\n".join(self.output)
        self.assertEqual(client.returncode, 0, output)
        self.assertIn("connected", self.output, output)
        reports = [text[len("recv "):] for text in self.output if text.startswith("recv ")]
        self.assertTrue(reports, output)
        # Only the dragged statistic speaks, and only of its position; the last report is where it ended.
        self.assertTrue(all(report.startswith("10\tTableItem\tsetPosition\t") for report in reports), output)
        self.assertEqual(reports[-1], "10\tTableItem\tsetPosition\t%d,%d" % end, output)
        pings = [int(text.split()[1]) for text in self.output if text.startswith("pings ")]
        self.assertTrue(pings and pings[0] > 0, output)
        self.assertIn("hud exited 0", self.output, output)


    def test_the_worked_session_runs_as_written(self):
        """The lines the reference's worked session writes, on a test table of the same
        client size: every one is carried out, none refused, no error logged."""
        block = re.search(r"## A worked session.*?```\n(.*?)```", REFERENCE.read_text(), re.S).group(1)
        lines = [text[2:] for text in block.splitlines() if text.startswith("\u2192 ")]
        self.assertGreater(len(lines), 5, block)
        session = TableSession(self.env)
        self.addCleanup(session.close)
        hwnd = session.start_table(TABLE_X, TABLE_Y, TABLE_W, TABLE_H)
        directory = harness.data_directory(self)
        lines = [text.replace("1049846", str(hwnd)).replace("C:\\Tracker", harness.win_path(directory))
                 for text in lines]
        # The client listens a while, so the HUD carries out the whole batch before the conversation ends.
        client, printed = self.start_client(lines, timeout_ms=10000)
        try:
            client.wait(timeout=300)
        except subprocess.TimeoutExpired:
            client.kill()
        time.sleep(0.2)
        output = "\n".join(self.output)
        self.assertEqual(client.returncode, 0, output)
        self.assertIn("sent %d" % len(lines), self.output, output)
        log = harness.read_log(directory)
        described = "\n".join("[%s] %s" % (entry.category, entry.message) for entry in log)
        self.assertEqual([entry for entry in log if "(Error)" in entry.category or
                          entry.message.startswith("NOT executed")], [], described)
        executed = [entry.message for entry in log if entry.message.startswith("Successfully executed: ")]
        self.assertEqual(len(executed), len(lines), described)


if __name__ == "__main__":
    unittest.main()
