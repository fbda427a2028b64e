#!/usr/bin/env python3
"""Scripted cover timings under Wine: 24 test tables, each with a cover of text items.

    bash scripts/build.sh win64          # or win where the kernel runs 32-bit programs
    HUD_WIN_BUILD=build/win64 HUD_WINEARCH=win64 python3 bench/wine_covers.py [--tables 24] [--items 12]

(with the 64-bit Wine first on PATH, see scripts/wine64-shims.sh). Phases:

1. idle: every cover up and nothing changing for --idle seconds; the server's CPU time
   (user + system, from /proc/<pid>/stat of its Wine process) over that span, as a
   share of one core. The goal is below 1 %.
2. busy: every --gap ms every item gets a new text and every table a "refresh", so
   each cover repaints once per tick with GDI; the server's CPU time per repaint
   (median over one-second windows; the command handling is included) and its
   working set (VmRSS, median and peak) while it runs, with its parts: private
   memory, mapped files, and the shared memory that holds Wine's window surfaces.

The figures count only when the work happened: the script ends with status 1 and
a "FAILED:" line when a cover did not come up (the per-repaint figure divides by
the tables), when the screen over the top table did not change between two busy
rounds that gave every item a new text (the covers did not repaint), or when
hudctl failed. With --refresh-only the rounds change nothing, so the screen is
not compared.
"""

import argparse
import os
import re
import statistics
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
import test_covers  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def prefix_pid(env, wanted):
    """The Linux pid of a process of this environment's Wine prefix that wanted(entry) picks."""
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if not wanted(entry):
                continue
            environ = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if ("WINEPREFIX=" + str(env.prefix)).encode() in environ:
            return int(entry.name)
    return None


def server_pid(env):
    """GlimmerstackHud.exe (not the hudctl that started it)."""
    def wanted(entry):
        command = (entry / "cmdline").read_bytes()
        return b"GlimmerstackHud.exe" in command and b"hudctl" not in command
    return prefix_pid(env, wanted)


def prefix_pids(env, wanted):
    """Every Linux pid of this environment's Wine prefix that wanted(entry) picks."""
    pids = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if wanted(entry) and ("WINEPREFIX=" + str(env.prefix)).encode() in (entry / "environ").read_bytes().split(b"\0"):
                pids.append(int(entry.name))
        except OSError:
            continue
    return pids


def wineserver_pid(env):
    return prefix_pid(env, lambda entry: (entry / "comm").read_text().startswith("wineserver"))


class QuietTable:
    """A test table that polls nothing (no control file): between the HUD's own calls
    the wineserver then serves the HUD alone."""

    def __init__(self, env, directory, x, y, width, height):
        self.info = Path(directory) / "table-info.txt"
        self.process = env.wine(harness.program("testtable.exe"), "--title", "Bench Table", "--x", x, "--y", y,
                                "--width", width, "--height", height, "--info", harness.win_path(self.info))
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            text = self.info.read_text(errors="replace") if self.info.is_file() else ""
            found = re.search(r"ready hwnd=(\d+)", text)
            if found:
                self.state = {"hwnd": int(found.group(1))}
                return
            time.sleep(0.1)
        raise RuntimeError("the test table did not report its window")


def display_pids(env):
    """The display's own processes this run started (the X server, and on the desktop the window
    manager and the compositor), by name; empty for a display already running."""
    found = {}
    xvfb = getattr(env, "_xvfb", None)
    if xvfb is not None:
        found["the X server"] = xvfb.pid
    for name, program in zip(harness.DESKTOP_PROGRAMS, getattr(env, "_desktop_programs", [])):
        found[name] = program.pid
    return found


def display_cpu(pids):
    return {name: cpu_seconds(pid) for name, pid in pids.items()}


def cpu_seconds(pid):
    fields = Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


def memory_kib(pid):
    """The working set and its parts: RssShmem is the window surfaces Wine shares
    with the X server (one per cover), RssFile the mapped programs and libraries,
    RssAnon everything private (heaps, stacks, the painting bitmap)."""
    fields = {"VmRSS": 0, "RssAnon": 0, "RssFile": 0, "RssShmem": 0}
    for line in Path("/proc/%d/status" % pid).read_text().splitlines():
        name = line.split(":")[0]
        if name in fields:
            fields[name] = int(line.split()[1])
    return fields


def describe_memory(samples):
    """Medians of the samples' parts, in MiB."""
    return "private %.1f, files %.1f, shared (window surfaces) %.1f MiB" % tuple(
        statistics.median(sample[name] for sample in samples) / 1024 for name in ("RssAnon", "RssFile", "RssShmem"))


def top_table_region(screen, index):
    """The pixels over the last table (the one on top), row by row."""
    x, y = 20 + (index % 6) * 40, 20 + (index // 6) * 40
    rows = []
    for row in range(y, min(y + 480, screen.height)):
        start = (row * screen.width + x) * 3
        rows.append(screen.rgb[start:start + 3 * min(640, screen.width - x)])
    return b"".join(rows)


def text_line(item_id, x, y):
    return test_covers.statistic_line(item_id, x, y)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tables", type=int, default=24)
    parser.add_argument("--items", type=int, default=12, help="text items per table")
    parser.add_argument("--idle", type=int, default=60, help="idle span in seconds")
    parser.add_argument("--busy", type=int, default=30, help="busy span in seconds")
    parser.add_argument("--gap", type=int, default=1000, help="ms between rounds of changes")
    parser.add_argument("--changed", type=int, help="items per table given a new text each round (default: all)")
    parser.add_argument("--refresh-only", action="store_true",
                        help="busy rounds only ask for repaints, without new texts")
    parser.add_argument("--quiet-client", action="store_true",
                        help="hudctl waits between rounds without reading (its own wineserver requests left out)")
    parser.add_argument("--server", help="another build's GlimmerstackHud.exe (e.g. today's main, side by side)")
    parser.add_argument("--desktop", action="store_true",
                        help="on the harness's desktop (a window manager and a compositor) instead of the bare Xvfb")
    parser.add_argument("--display", help="an X display already running (e.g. with a window manager and a "
                        "compositor) instead of the harness's own bare Xvfb")
    options = parser.parse_args()

    if options.display:
        env = harness.WineEnvironment().start(display=options.display)
        harness.atexit.register(env.stop)
    else:
        env = harness.desktop() if options.desktop else harness.environment()
    directory = Path(harness.tempfile.mkdtemp(prefix="hud-bench-"))
    tables = []
    for index in range(options.tables):
        x, y = 20 + (index % 6) * 40, 20 + (index // 6) * 40
        table_dir = directory / ("table%d" % index)
        table_dir.mkdir()
        tables.append(QuietTable(env, table_dir, x, y, 640, 480))

    lines = ["GSKH:Directory\t" + harness.win_path(directory)]
    for number, table in enumerate(tables, 1):
        lines.append(test_covers.table_line(number, table.state["hwnd"]))
        for item in range(options.items):
            item_id = number * 100 + item
            lines.append(text_line(item_id, 10 + (item % 4) * 150, 20 + (item // 4) * 60))
            lines.append("GSKH:WindowUpdater\t%d\taddTableItem\t%d\t0" % (number, item_id))
            lines.append("GSKH:WindowUpdater\t%d\tshowTableItem\t%d" % (number, item_id))
    settle_ms = 15000
    # Idle: hudctl does nothing at all (no polling of its own), so the wineserver's
    # time is the HUD's and the system's.
    lines += ["!sleep %d" % settle_ms, "!echo idle", "!idle %d" % (options.idle * 1000), "!echo busy"]
    rounds = max(1, options.busy * 1000 // options.gap)
    changed_items = options.items if options.changed is None else min(options.changed, options.items)
    for round_number in range(rounds):
        for number in range(1, len(tables) + 1):
            for item in range(0 if options.refresh_only else changed_items):
                lines.append("GSKH:TableItemText\t%d\tsetText\t%d" % (number * 100 + item, (round_number * 7 + item) % 100))
            lines.append("GSKH:WindowUpdater\t%d\trefresh" % number)
        # "!sleep" reads the server's area every millisecond (three wineserver requests each
        # time, ~4,800 a second); "!idle" waits without a word, as a client between batches would.
        lines.append("!%s %d" % ("idle" if options.quiet_client else "sleep", options.gap))
    lines += ["!echo done", "!close", "!wait-exit 20000"]

    result = {}
    started = time.monotonic()
    worker = threading.Thread(target=lambda: result.setdefault(
        "run", env.hudctl(lines, "--quiet-pings", timeout=options.idle + options.busy + 600,
                          server=options.server)), daemon=True)
    worker.start()

    pid = None
    while pid is None and time.monotonic() - started < 120:
        time.sleep(0.2)
        pid = server_pid(env)
    if pid is None:
        sys.exit("the server did not start")

    # Idle: after the covers are up and the first repaints are done.
    time.sleep(settle_ms / 1000 + 3)
    covers = len(test_covers.cover_windows(env))
    # A yardstick: a test table is a Wine program at rest (it polls nothing).
    table_pid = tables[0].process.pid if tables else None
    server = wineserver_pid(env)
    shown_by = display_pids(env)
    display_start = display_cpu(shown_by)
    idle_start = cpu_seconds(pid)
    server_start = cpu_seconds(server) if server else 0.0
    table_start = cpu_seconds(table_pid) if table_pid else 0.0
    time.sleep(options.idle - 6)
    idle_cpu = cpu_seconds(pid) - idle_start
    server_cpu = cpu_seconds(server) - server_start if server else 0.0
    idle_memory = memory_kib(pid)
    idle_share = idle_cpu / (options.idle - 6)
    print("covers up: %d of %d" % (covers, len(tables)))
    print("idle: %.3f s CPU over %d s = %.2f %% of one core" % (idle_cpu, options.idle - 6, 100 * idle_share))
    print("idle: working set %.1f MiB (%s)" % (idle_memory["VmRSS"] / 1024, describe_memory([idle_memory])))
    print("idle: wineserver %.2f %% of one core (the client and the tables polling nothing)"
          % (100 * server_cpu / (options.idle - 6)))
    display_idle = display_cpu(shown_by)
    for name in shown_by:
        print("idle: %s %.2f %% of one core" % (name, 100 * (display_idle[name] - display_start[name]) / (options.idle - 6)))
    if table_pid:
        table_cpu = cpu_seconds(table_pid) - table_start
        print("idle yardstick: one test table at rest %.2f %% of one core"
              % (100 * table_cpu / (options.idle - 6)))

    # Busy: wait for the changes to start, then one-second windows. First the top
    # table's pixels must change within three rounds: its cover repaints.
    failures = []
    if covers < len(tables):
        failures.append("%d of %d covers came up" % (covers, len(tables)))
    busy_wait = time.monotonic()
    time.sleep(5)
    if tables and not options.refresh_only:
        index = len(tables) - 1
        first = top_table_region(env.screenshot(), index)
        deadline = time.monotonic() + 3 * options.gap / 1000
        changed = False
        while not changed and time.monotonic() < deadline:
            time.sleep(options.gap / 2000)
            changed = top_table_region(env.screenshot(), index) != first
        if changed:
            print("busy: the top table's cover repainted (its pixels changed between two shots)")
        else:
            failures.append("the top table's pixels did not change over three busy rounds")
    time.sleep(max(0.0, busy_wait + 6 - time.monotonic()))
    windows = max(1, options.busy - int(time.monotonic() - busy_wait + 0.999))
    per_repaint, server_per_repaint, tables_per_repaint, memory = [], [], [], []
    # The whole span as well: a one-second window holds 24 repaints, so its figure moves in steps
    # of the CPU clock's tick (10 ms / 24 = 0.42 ms); the span's sum divides that by its seconds.
    span = {"ours": 0.0, "wineserver": 0.0, "tables": 0.0, "seconds": 0.0}
    # The tables' own Wine processes (what answers our look-ups and messages), not the loaders that started them.
    table_pids = prefix_pids(env, lambda entry: (entry / "comm").read_text().startswith("testtable"))
    display_before = display_cpu(shown_by)
    for _ in range(windows):
        before = cpu_seconds(pid)
        server_before = cpu_seconds(server) if server else 0.0
        tables_before = sum(cpu_seconds(table_pid) for table_pid in table_pids)
        time.sleep(1.0)
        try:
            spent = cpu_seconds(pid) - before
            server_spent = cpu_seconds(server) - server_before if server else 0.0
            tables_spent = sum(cpu_seconds(table_pid) for table_pid in table_pids) - tables_before
            memory.append(memory_kib(pid))
        except OSError:
            break
        repaints = max(1, len(tables)) * 1000 / options.gap
        for name, value in (("ours", spent), ("wineserver", server_spent), ("tables", tables_spent), ("seconds", 1.0)):
            span[name] += value
        per_repaint.append(spent / repaints)
        server_per_repaint.append(server_spent / repaints)
        tables_per_repaint.append(tables_spent / repaints)
    display_spent = display_cpu(shown_by)
    worker.join()
    run = result.get("run")
    if per_repaint:
        print("busy: median %.2f ms CPU per cover repaint (%d one-second windows, %d tables x %d items, %d changed)"
              % (1000 * statistics.median(per_repaint), len(per_repaint), len(tables), options.items, changed_items))
        print("busy: per cover repaint, the wineserver %.2f ms and the %d tables %.2f ms (medians)"
              % (1000 * statistics.median(server_per_repaint), len(table_pids), 1000 * statistics.median(tables_per_repaint)))
        repaints = max(1, len(tables)) * 1000 / options.gap * span["seconds"]
        print("busy: over the whole span (%d s, %d repaints) per cover repaint: ours %.3f ms, the wineserver "
              "%.3f ms, the tables %.3f ms%s" % (
                  span["seconds"], repaints, 1000 * span["ours"] / repaints, 1000 * span["wineserver"] / repaints,
                  1000 * span["tables"] / repaints,
                  "".join(", %s %.3f ms" % (name, 1000 * (display_spent[name] - display_before[name]) / repaints)
                          for name in shown_by)))
        rss = [sample["VmRSS"] for sample in memory]
        print("busy: working set median %.1f MiB, peak %.1f MiB" % (statistics.median(rss) / 1024, max(rss) / 1024))
        print("busy: working set parts, medians: %s" % describe_memory(memory))
    log = harness.read_log(directory)
    errors = [line.message for line in log if line.category.endswith("(Error)")]
    print("log: %d lines, %d errors%s" % (len(log), len(errors), (": " + errors[0]) if errors else ""))
    if run is not None and run.returncode != 0:
        print(run.describe())
        failures.append("hudctl ended with status %d" % run.returncode)
    harness.shutil.rmtree(directory, True)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
