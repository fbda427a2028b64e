"""End-to-end harness: runs the real Windows programs under Wine on a virtual X display.

One environment (an Xvfb display and a Wine prefix of its own) serves every test of a
Python process; it is torn down at exit, with every program it started. See README.md.
"""

import atexit
import os
import re
import shutil
import signal
import statistics
import subprocess
import tempfile
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
# scripts/test.sh names another build (and Wine architecture) where the kernel
# cannot run 32-bit programs: the x64 build under the 64-bit Wine.
BUILD = REPO / os.environ.get("HUD_WIN_BUILD", "build/win")
WINEARCH = os.environ.get("HUD_WINEARCH", "win32")
# Each architecture's build, for an environment of the other architecture than the
# run's own (the comparison of the two builds).
BUILDS = {WINEARCH: BUILD, **{arch: REPO / folder for arch, folder in (("win32", "build/win"), ("win64", "build/win64"))
                              if arch != WINEARCH}}
FONTS = Path("/usr/share/wine/fonts")
# A player's Linux desktop: a window manager and a compositor on the X server.
DESKTOP_PROGRAMS = ("openbox", "picom")
DESKTOP_SESSION_NAMES = ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION")
KEEP_ALIVE = "-1\tPing\tPing"


def win_path(path):
    """The path as the Windows programs see it (Wine maps / to Z:)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def program(name, build=None):
    """The built Windows program `name` (e.g. "hudctl.exe") of the run's build (or of
    the folder `build`), or None when it is not built."""
    build = build or BUILD
    direct = [build / "src" / "program" / name, build / "tools" / name]
    for candidate in direct:
        if candidate.is_file():
            return candidate
    found = sorted(build.rglob(name)) if build.is_dir() else []
    return found[0] if found else None


# ---------------------------------------------------------------------------------------
# The environment


class WineEnvironment:
    """An Xvfb display and a Wine prefix used only by these tests: of the run's own
    architecture, or of `arch` ("win32" or "win64") with that architecture's build."""

    def __init__(self, prefix=None, arch=None, desktop=False):
        self.arch = arch or WINEARCH
        self.build = BUILDS[self.arch]
        # The desktop has a prefix of its own: one Wine server serves one display.
        default = Path.home() / ".cache" / "glimmerstackhud" / ("wineprefix-e2e-" + REPO.name
                                                                + ("-win64" if self.arch == "win64" else "")
                                                                + ("-desktop" if desktop else ""))
        own = self.arch == WINEARCH and os.environ.get("HUD_E2E_WINEPREFIX")
        if own and desktop:
            own += "-desktop"
        self.prefix = Path(prefix or own or default)
        # The run's own architecture uses "wine" as scripts/test.sh set it up; the 64-bit
        # loader is named outright where the run's "wine" is the 32-bit one.
        self.loader = ["wine"] if self.arch == WINEARCH else (
            ["/usr/lib/wine/wine64"] if self.arch == "win64" else ["/usr/lib/wine/wine"])
        self.display = None
        self.desktop = desktop
        self._xvfb = None
        self._desktop_programs = []
        self._children = []
        self._lock = threading.Lock()
        self.env = None

    # -- life cycle ------------------------------------------------------------------

    def start(self, display=None):
        """Starts Xvfb and the prefix; with display (for example the user's ":0"), no Xvfb."""
        if self.env is not None:
            return self
        if display:
            self.display = display
            return self._start_wine()
        read_end, write_end = os.pipe()
        # The desktop's screen is a player's (wider than the bare one, which the
        # present tests' coordinates assume); the compositor needs Composite.
        screen = ["-screen", "0", "1600x1000x24", "+extension", "Composite"] if self.desktop else \
            ["-screen", "0", "1280x1024x24"]
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), *screen, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not report a display")
        self.display = ":" + number.decode().strip()
        if self.desktop:
            self._start_desktop()
        return self._start_wine()

    def _start_desktop(self):
        """The window manager, then the compositor, each waited for until it serves the display."""
        env = dict(os.environ, DISPLAY=self.display)
        for name in DESKTOP_PROGRAMS:
            if shutil.which(name) is None:
                self.stop()
                raise RuntimeError("the desktop needs %s (bash scripts/setup.sh installs it)" % name)
        # No menu file and no session: openbox's defaults are what a fresh desktop has.
        self._desktop_programs.append(subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self._wait_for_root("_NET_SUPPORTING_WM_CHECK(WINDOW)", env)
        # xrender: Xvfb has no GL. No configuration file: picom's defaults (no fading,
        # no shadows), not whatever the machine's user keeps.
        self._desktop_programs.append(subprocess.Popen(["picom", "--backend", "xrender", "--config", "/dev/null"],
                                                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                                       stderr=subprocess.DEVNULL))
        self._wait_for_compositor(env)

    def _wait_for_root(self, text, env, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            out = subprocess.run(["xprop", "-root"], env=env, capture_output=True, text=True, timeout=30).stdout
            if text in out:
                return
            time.sleep(0.1)
        self.stop()
        raise RuntimeError("the window manager did not start on %s" % self.display)

    def _wait_for_compositor(self, env, timeout=30):
        # The compositor owns the selection _NET_WM_CM_S0 once it composites; its
        # window is named after it.
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            out = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True,
                                 timeout=30).stdout
            if '"picom"' in out:
                time.sleep(0.3)
                return
            if self._desktop_programs[-1].poll() is not None:
                break
            time.sleep(0.1)
        self.stop()
        raise RuntimeError("the compositor did not start on %s" % self.display)

    def _start_wine(self):
        self.env = dict(os.environ, WINEARCH=self.arch, WINEDEBUG=os.environ.get("WINEDEBUG", "-all"),
                        WINEPREFIX=str(self.prefix), DISPLAY=self.display)
        # A desktop session names its desktop, and the HUD reads that name as the sign
        # of a window manager. On a display of our own, the bare X server has no
        # session, whatever the shell that started the tests has, and the desktop has
        # the one a display manager would start; the user's own display keeps the user's.
        if self._xvfb is not None:
            for variable in DESKTOP_SESSION_NAMES:
                self.env.pop(variable, None)
            if self.desktop:
                self.env.update({variable: "openbox" for variable in DESKTOP_SESSION_NAMES})
        self.prefix.mkdir(parents=True, exist_ok=True)
        # The persistent server comes before wineboot: "wineserver -p" fails while a
        # lingering server of the prefix is alive, as it is right after wineboot.
        self._quiet(["wineserver", "-p"], timeout=60)
        if not (self.prefix / "system.reg").is_file():
            # No Mono or Gecko: their installers would wait for a person to answer.
            boot = dict(self.env, WINEDLLOVERRIDES="mscoree,mshtml=")
            self._quiet([*self.loader, "wineboot.exe", "-i"], timeout=900, env=boot)
            # An unhandled exception would otherwise open winedbg's dialog and hang the run.
            self._quiet([*self.loader, "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog",
                         "/t", "REG_DWORD", "/d", "0", "/f"], timeout=600)
        # Wine 8 does not read /usr/share/wine/fonts: pin the font set inside the prefix.
        fonts = self.prefix / "drive_c" / "windows" / "Fonts"
        if FONTS.is_dir() and fonts.is_dir():
            for font in FONTS.glob("*.ttf"):
                if not (fonts / font.name).exists():
                    shutil.copy(font, fonts / font.name)
        # Start Wine's services now, with their output away from any pipe a test reads.
        self._quiet([*self.loader, "cmd", "/c", "exit"], timeout=600)
        return self

    def stop(self):
        with self._lock:
            children, self._children = self._children, []
        for child in children:
            if child.poll() is None:
                child.kill()
        if self.env is not None:
            # Ends every Wine process of this prefix, then waits for the server to go.
            self._quiet(["wineserver", "-k"], timeout=60, check=False)
            self._quiet(["wineserver", "-w"], timeout=60, check=False)
        for child in children:
            try:
                child.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        for desktop_program in reversed(self._desktop_programs):
            desktop_program.terminate()
            try:
                desktop_program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                desktop_program.kill()
        self._desktop_programs = []
        if self._xvfb is not None:
            self._xvfb.terminate()
            try:
                self._xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
            self._xvfb = None
        self.env = None

    def _quiet(self, args, timeout, check=False, env=None):
        try:
            subprocess.run(args, env=env or self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=timeout, check=check)
        except subprocess.TimeoutExpired:
            pass

    # -- programs --------------------------------------------------------------------

    def popen(self, args, **kwargs):
        """Starts a program (a Windows one through "wine") that stop() will end."""
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        child = subprocess.Popen(args, env=self.env, **kwargs)
        with self._lock:
            self._children.append(child)
        return child

    def wine(self, exe, *args, **kwargs):
        return self.popen([*self.loader, str(exe), *map(str, args)], **kwargs)

    def program(self, name):
        """The built Windows program `name` of this environment's architecture, or None."""
        return program(name, self.build)

    def hudctl(self, script, *options, start_server=True, timeout=900, server=None):
        """Runs hudctl over `script` (a list of lines, or one text), starting the HUD first
        unless start_server is False (`server`: another build's GlimmerstackHud.exe, for
        side-by-side timings). Returns a HudctlRun with the received lines."""
        hudctl = self.program("hudctl.exe")
        if hudctl is None:
            raise RuntimeError("hudctl.exe is not built (bash scripts/build.sh win)")
        text = script if isinstance(script, str) else "\n".join(script) + "\n"
        with tempfile.NamedTemporaryFile("w", suffix=".hud", delete=False, newline="\n") as file:
            file.write(text)
            script_path = file.name
        args = list(options)
        if start_server:
            # Starting a Wine program can take a minute on a slow machine.
            args = ["--start", win_path(server or self.program("GlimmerstackHud.exe")), "--connect-timeout", "600000",
                    *args]
        try:
            child = self.wine(hudctl, *args, win_path(script_path), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
            try:
                out, err = child.communicate(timeout=timeout)
            except subprocess.TimeoutExpired:
                child.kill()
                out, err = child.communicate()
                raise RuntimeError("hudctl did not finish within %d s; output:\n%s%s"
                                   % (timeout, out.decode(errors="replace"), err.decode(errors="replace")))
        finally:
            os.unlink(script_path)
        return HudctlRun(child.returncode, out.decode(errors="replace"), err.decode(errors="replace"))

    # -- the screen and the pointer ----------------------------------------------------

    def screenshot(self):
        """The whole X display as a Screenshot (opaque RGB pixels); on the desktop the
        composited screen, which blends every layered window with what is under it."""
        if self.desktop:
            return self._composited_screenshot()
        # xwd fails now and then when a window goes while it reads the screen: try again.
        for attempt in range(5):
            grab = subprocess.run(["xwd", "-root", "-silent", "-display", self.display], env=self.env,
                                  capture_output=True, timeout=60)
            if grab.returncode == 0 or attempt == 4:
                break
            time.sleep(0.1)
        grab.check_returncode()
        xwd = grab.stdout
        ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=xwd, capture_output=True, timeout=60,
                             check=True).stdout
        return Screenshot.from_ppm(ppm)

    def _composited_screenshot(self):
        # xwd reads the windows' own pixels, black under a compositor; import reads the
        # root window, which the compositor paints.
        for attempt in range(5):
            grab = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                                  capture_output=True, timeout=60)
            if grab.returncode == 0 or attempt == 4:
                break
            time.sleep(0.1)
        grab.check_returncode()
        return Screenshot.from_ppm(grab.stdout)

    def root_property(self, name):
        """A property of the root window as xprop prints it ("" when unset), e.g.
        "_NET_ACTIVE_WINDOW"."""
        out = subprocess.run(["xprop", "-root", name], env=self.env, capture_output=True, text=True,
                             timeout=60).stdout
        return out.split("=", 1)[1].strip() if "=" in out else out.split("#", 1)[1].strip() if "#" in out else ""

    def xdotool(self, *args):
        """Runs xdotool on the test display, e.g. xdotool("mousemove", 100, 200)."""
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True,
                              timeout=60, check=True).stdout


# ---------------------------------------------------------------------------------------
# Results


@dataclass
class Received:
    time_ms: float
    kind: str     # "recv" for a line from the server, "info" for hudctl's own events
    text: str


@dataclass
class HudctlRun:
    returncode: int
    stdout: str
    stderr: str
    events: list = field(default_factory=list)

    def __post_init__(self):
        for line in self.stdout.splitlines():
            parts = line.strip().split(" ", 2)
            if len(parts) == 3 and parts[1] in ("recv", "info"):
                try:
                    self.events.append(Received(float(parts[0]), parts[1], parts[2].rstrip("\r")))
                except ValueError:
                    pass

    def received(self):
        """The server's lines, in order."""
        return [event for event in self.events if event.kind == "recv"]

    def pings(self):
        return [event for event in self.received() if event.text == KEEP_ALIVE]

    def info(self, starting):
        """hudctl's info events whose text starts with `starting`."""
        return [event for event in self.events if event.kind == "info" and event.text.startswith(starting)]

    def describe(self):
        return "exit %d\n--- stdout\n%s--- stderr\n%s" % (self.returncode, self.stdout, self.stderr)


LOG_LINE = re.compile(r"^(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3}): \[([^\]]*)\]\[([^\]]*)\] (.*)$")


@dataclass
class LogLine:
    stamp: str
    thread: str     # "Hud Main" for the GUI thread, else the thread's number
    category: str
    message: str


def read_log(directory):
    """The HUD's log in `directory` as LogLines; [] when there is none."""
    path = Path(directory) / "GlimmerstackHud.log"
    if not path.is_file():
        return []
    lines = []
    for raw in path.read_bytes().decode("latin-1").split("\r\n"):
        match = LOG_LINE.match(raw)
        if match:
            lines.append(LogLine(*match.groups()))
    return lines


class Screenshot:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_ppm(cls, data):
        # P6 header: magic, width, height, maximum value, each separated by white space.
        fields, position = [], 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            if data[position:position + 1] == b"#":
                position = data.index(b"\n", position) + 1
                continue
            start = position
            while not data[position:position + 1].isspace():
                position += 1
            fields.append(data[start:position])
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, data[position + 1:position + 1 + width * height * 3])

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])


def median_gap(events):
    gaps = [b.time_ms - a.time_ms for a, b in zip(events, events[1:])]
    return statistics.median(gaps) if gaps else None


# ---------------------------------------------------------------------------------------
# One environment per test process


_shared = None


def environment():
    """The process's WineEnvironment, started on first use and stopped at exit."""
    global _shared
    if _shared is None:
        _shared = WineEnvironment()
        atexit.register(_shared.stop)
        for number in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, _stop_and_exit)
        _shared.start()
    return _shared


_shared_desktop = None


def desktop():
    """The process's desktop WineEnvironment (window manager and compositor), started on
    first use and stopped at exit."""
    global _shared_desktop
    if _shared_desktop is None:
        _shared_desktop = WineEnvironment(desktop=True)
        atexit.register(_shared_desktop.stop)
        for number in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, _stop_and_exit)
        _shared_desktop.start()
    return _shared_desktop


def desktop_missing():
    """Why the desktop cannot run here (a program not installed), or None."""
    missing = [name for name in DESKTOP_PROGRAMS if shutil.which(name) is None]
    return ("no desktop here: not installed: " + ", ".join(missing)) if missing else None


def _stop_and_exit(number, frame):
    for shared in (_shared, _shared_desktop):
        if shared is not None:
            shared.stop()
    raise SystemExit(128 + number)


def data_directory(test):
    """A fresh directory for one test's log and images, removed after the test."""
    path = Path(tempfile.mkdtemp(prefix="hud-e2e-"))
    test.addCleanup(shutil.rmtree, path, True)
    return path


def requires_programs(*names):
    """A reason to skip when one of the programs is not built, else None."""
    missing = [name for name in names if program(name) is None]
    return ("not built: " + ", ".join(missing)) if missing else None
