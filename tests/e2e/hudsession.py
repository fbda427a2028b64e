"""A live HUD over a test table: starts testtable and hudctl (which starts the HUD),
feeds hudctl command lines while it runs, and collects what it prints. Used by the
item checks and by the demo; see README.md for the harness underneath."""

import queue
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from pathlib import Path

import harness

def x_windows(env, title):
    """The windows with this title as the X server sees them: [{x, y, w, h, mapped, shape}],
    shape being the extents (x, y, w, h) of the window's drawn region relative to it, or None."""
    def run(*args):
        return subprocess.run(list(args), env=env.env, capture_output=True, text=True, timeout=60).stdout

    windows = []
    for line in run("xwininfo", "-root", "-tree").splitlines():
        # WxH+X+Y relative to the parent, then +X+Y on the root: a window manager's
        # frame is the parent of the windows it keeps.
        match = re.match(r'\s*(0x[0-9a-f]+) "%s":.*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s'
                         % re.escape(title), line + " ")
        if not match:
            continue
        info = run("xwininfo", "-id", match.group(1), "-shape")
        shape = re.search(r"Window shape extents:\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", info)
        w, h, x, y = map(int, match.groups()[1:])
        windows.append({"x": x, "y": y, "w": w, "h": h, "mapped": "IsViewable" in info,
                        "shape": (int(shape.group(3)), int(shape.group(4)), int(shape.group(1)),
                                  int(shape.group(2))) if shape else None})
    return windows


READY = re.compile(r"ready hwnd=(\d+) client=(-?\d+),(-?\d+) size=(\d+)x(\d+)")


class TableSession:
    def __init__(self, env):
        self.env = env
        self.table = None
        self.hud = None
        self.hwnd = None
        self.client = None  # the table's client origin on the screen
        self.output = []    # everything hudctl printed, line by line
        self._folder = None
        self._lines = queue.Queue()

    # -- the table -------------------------------------------------------------------

    def start_table(self, x, y, width, height, colour="208040", title="Test Table", timeout=180):
        """Starts the table; its state lines go to an info file (a GUI program's standard
        output is not dependable under Wine) and control lines to a control file."""
        folder = Path(tempfile.mkdtemp(prefix="hud-table-"))
        self._folder = folder
        self.info = folder / "table-info.txt"
        self.control = folder / "table-control.txt"
        self.control.write_text("")
        exe = self.env.program("testtable.exe")
        self.table = self.env.wine(exe, "--title", title, "--x", x, "--y", y, "--width", width, "--height", height,
                                   "--colour", colour, "--control", harness.win_path(self.control),
                                   "--info", harness.win_path(self.info), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            text = self.info.read_text(errors="replace") if self.info.is_file() else ""
            match = READY.search(text)
            if match:
                self.hwnd = int(match.group(1))
                self.client = (int(match.group(2)), int(match.group(3)))
                return self.hwnd
            if self.table.poll() is not None:
                break
            time.sleep(0.1)
        raise RuntimeError("the test table did not report its window")

    # -- the HUD through hudctl ------------------------------------------------------------

    def start_hud(self, *options):
        hudctl = self.env.program("hudctl.exe")
        server = self.env.program("GlimmerstackHud.exe")
        self.hud = self.env.wine(hudctl, "--start", harness.win_path(server), *options, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.hud.stdout:
            line = line.rstrip("\r\n")
            self.output.append(line)
            self._lines.put(line)
        self._lines.put(None)

    def send(self, lines):
        for line in lines:
            self.hud.stdin.write(line + "\n")
        self.hud.stdin.flush()

    def wait_for(self, text, timeout):
        """Waits until hudctl prints a line containing text; returns the line."""
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise RuntimeError("hudctl printed no line with %r; output:\n%s" % (text, "\n".join(self.output)))
            try:
                line = self._lines.get(timeout=remaining)
            except queue.Empty:
                continue
            if line is None:
                raise RuntimeError("hudctl ended before %r; output:\n%s" % (text, "\n".join(self.output)))
            if text in line:
                return line

    def received(self):
        """The lines the client received from the HUD, keep-alives left out."""
        found = []
        for line in self.output:
            parts = line.strip().split(" ", 2)
            if len(parts) == 3 and parts[1] == "recv" and parts[2] != harness.KEEP_ALIVE:
                found.append(parts[2])
        return found

    def close(self, timeout=60):
        """Ends the conversation (the HUD then exits), then the table."""
        if self.hud is not None and self.hud.poll() is None:
            try:
                self.send(["!close", "!wait-exit 10000"])
                self.hud.stdin.close()
            except (BrokenPipeError, OSError):
                pass
            try:
                self.hud.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.hud.kill()
        if self.table is not None and self.table.poll() is None:
            with self.control.open("a") as control:
                control.write("close\n")
            try:
                self.table.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.table.kill()
        if self._folder is not None:
            shutil.rmtree(self._folder, True)

    # -- the screen ---------------------------------------------------------------------

    def screen_point(self, x, y):
        """A point of the table's client area (layout coordinates at reference size) on the screen."""
        return self.client[0] + x, self.client[1] + y


class TableTestCase(unittest.TestCase):
    """Base of tests that run the HUD over test tables; skips when a program is not built."""

    @classmethod
    def setUpClass(cls):
        reason = harness.requires_programs("GlimmerstackHud.exe", "hudctl.exe", "testtable.exe")
        if reason:
            raise unittest.SkipTest(reason)
        cls.env = harness.environment()


def statistic_line(item_id, x, y, text="0", font="8,74,Tahoma,90,90,false", fore=0xFFFFFF, back=0xFF0000,
                   ranges=""):
    """A "new" line for a text item with a whole number (decimals 0) at layout (x, y)."""
    return ("GSKH:TableItem\t%d\tnew\tTableItemText\ts\t%s\t%d\t%d\t%s\t%d,%d\t\t\t0\t0\t%s"
            % (item_id, text, fore, back, font, x, y, ranges))


def error_lines(directory):
    """The HUD log's lines whose category is an error category."""
    return [line for line in harness.read_log(directory) if line.category.endswith("(Error)")]
