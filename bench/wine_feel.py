#!/usr/bin/env python3
"""How the HUD feels under Wine, scripted: "refresh"-to-pixels latency and the cover's
offset from its place while the table is dragged.

    HUD_WIN_BUILD=build/win64 HUD_WINEARCH=win64 python3 bench/wine_feel.py [--trials 25]
        [--server /path/to/other/GlimmerstackHud.exe] [--desktop [--raises 20]]

(with the 64-bit Wine first on PATH, see scripts/wine64-shims.sh; --server runs another
build's server, e.g. today's main, with this build's hudctl and test table).

1. latency, for each setter in its own HUD run (--setter: setText, setBack or both, the
   default): each trial writes one change and "refresh" in one batch, --gap ms after the
   screen last changed, and hudctl times until the pixels on the screen change (median,
   p95). setText writes a new value of a statistic whose text colour depends on it;
   setBack, alone in its trial, a new background of a text that is no number (white on
   red), timed at the background pixel at its top-left + (1, 1). The last line puts
   both medians side by side against the 50 ms a change may take to show. The HUD looks
   for commands every few ms while the client is lively (it sent commands within the
   last 5 s); a gap over 5000 ms measures a client that was quiet before the change.
2. drag: the table moves itself --drag-step px (4,2) every --drag-every ms (40) for --drag
   seconds (the test table's "drag" line: its own timer keeps the pace), each drag back the
   way the last one went. bench/x_follow.c records both windows' positions from the X
   server's notifications; the cover's offset from its place is read from that record
   every millisecond between the table's first and last move (median, p95, max), and the
   time from the last move until the cover is exactly in place.

3. raises (--desktop only): two overlapping tables with a HUD each, raised in turn by
   the window manager (xdotool windowactivate); each raise is timed until the composited
   screen shows the raised table's statistic where the other table's lay over it and
   the other table's statistic hidden under it (median, p95). The HUD makes no call for
   a raise: the manager restacks each cover with its table.

--desktop runs all of it on a desktop with a window manager and a compositor (openbox,
picom) instead of the bare X server.

The script ends with status 1 and a "FAILED:" line when a figure lacks its work:
no latency result (a trial whose pixels never changed ends hudctl's measurement),
a drag that left no record of the table's moves, or a drag after which the cover
never came to its place within 1.5 s.
"""

import argparse
import re
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
import test_covers  # noqa: E402
from test_feel import ranged_statistic_line  # noqa: E402
from drag_record import analyse_drag, parse_record  # noqa: E402

def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def settled_table(env, directory, x, y, width, height):
    """A test table, its state read again once a window manager has framed it."""
    table = test_covers.TestTable(env, directory, x, y, width, height)
    if env.desktop:
        time.sleep(1)
        table.send("where")
    return table


# A change may take this long to reach the screen and still feel immediate.
LATENCY_BUDGET_MS = 50


def latency_trials(setter, table):
    """The statistic's "new" line, the screen box to watch and the trials' batches."""
    if setter == "setText":
        box = (table.state["x"] + 14, table.state["y"] + 22, 28, 10)
        item = ranged_statistic_line(5, 10, 20)
        values = ("88", "11")  # across the colour ranges: the text's colour changes
    else:
        box = (table.state["x"] + 451, table.state["y"] + 61, 1, 1)
        item = ("GSKH:TableItem\t5\tnew\tTableItemText\tback\tMMMM\t16777215\t255\t9,74,Arial,90,92,false"
                "\t450,60\t\t\t-1\t0\t")
        values = ("16711680", "255")  # blue, red: the setter alone, nothing else in the trial
    toggle = " ".join("GSKH:TableItemText\\t5\\t%s\\t%s|GSKH:WindowUpdater\\t1\\trefresh" % (setter, value)
                      for value in values)
    return item, box, toggle


def run_latency(env, options, setter):
    """One HUD run timing the setter's trials; returns (failures, median or None)."""
    directory = Path(harness.tempfile.mkdtemp(prefix="hud-feel-"))
    table = settled_table(env, directory, 200, 150, 640, 480)
    item, box, toggle = latency_trials(setter, table)
    run = env.hudctl([
        "GSKH:Directory\t" + harness.win_path(directory),
        test_covers.table_line(1, table.state["hwnd"]),
        item,
        "GSKH:WindowUpdater\t1\taddTableItem\t5\t0",
        "GSKH:WindowUpdater\t1\tshowTableItem\t5",
        "!sleep 5000",
        "!measure-pixels %d %d %d %d %d %d %s" % ((options.trials, options.gap) + box + (toggle,)),
        "!close",
        "!wait-exit 10000",
    ], "--quiet-pings", server=options.server, timeout=600)
    table.process.kill()
    results = run.info("pixels")
    median = None
    for event in results:
        print("latency: %s and refresh to pixels, %s" % (setter, event.text))
        found = re.search(r"median=([0-9.]+) ms", event.text)
        median = float(found.group(1)) if found else median
    if run.returncode != 0:
        print(run.describe())
    failures = []
    if not results:
        failures.append("no refresh-to-pixels result for %s" % setter)
    if run.returncode != 0:
        failures.append("hudctl ended with status %d in the %s latency run" % (run.returncode, setter))
    return failures, median


def run_latencies(env, options):
    setters = ("setText", "setBack") if options.setter == "both" else (options.setter,)
    failures, medians = [], {}
    for setter in setters:
        these, median = run_latency(env, options, setter)
        failures += these
        if median is not None:
            medians[setter] = median
    if medians:
        print("latency: refresh to pixels, median %s (each %s %d ms)" % (
            ", ".join("%s %.1f ms" % (setter, median) for setter, median in medians.items()),
            "within" if all(m <= LATENCY_BUDGET_MS for m in medians.values()) else "NOT all within",
            LATENCY_BUDGET_MS))
    return failures


HELPER_SOURCE = Path(__file__).with_name("x_follow.c")
TABLE_TITLE = "Cover Test Table"


def build_helper(folder):
    helper = Path(folder) / "x_follow"
    subprocess.run(["cc", "-O2", "-o", str(helper), str(HELPER_SOURCE), "-lX11"], check=True)
    return helper


def record_drag(env, helper, table, step, every, count):
    """One drag by the table itself (its own timer sets the pace); the X server's record
    of both windows from just before the first move until 1.5 s after the last."""
    seconds = 1.5 + count * every / 1000.0 + 1.0
    recorder = subprocess.Popen([str(helper), TABLE_TITLE, test_covers.COVER_TITLE, "%.1f" % seconds],
                                env=env.env, stdout=subprocess.PIPE, text=True)
    time.sleep(0.5)  # the recorder has its first positions before the drag begins
    with table.control.open("a") as control:
        control.write("drag %d %d %d %d\n" % (step[0], step[1], every, count))
    output, _ = recorder.communicate(timeout=seconds + 30)
    return parse_record(output)


def run_drag(env, options):
    directory = Path(harness.tempfile.mkdtemp(prefix="hud-feel-"))
    helper = build_helper(directory)
    table = settled_table(env, directory, 100, 100, 640, 480)
    count = max(2, int(round(options.drag * 1000 / options.drag_every)))
    result = {}
    worker = threading.Thread(target=lambda: result.setdefault("run", env.hudctl([
        "GSKH:Directory\t" + harness.win_path(directory),
        test_covers.table_line(1, table.state["hwnd"]),
        test_covers.statistic_line(5, 10, 20),
        "GSKH:WindowUpdater\t1\taddTableItem\t5\t0",
        "GSKH:WindowUpdater\t1\tshowTableItem\t5",
        "!sleep %d" % (15000 + options.drags * (4000 + 1000 * options.drag)),
        "!close",
        "!wait-exit 10000",
    ], "--quiet-pings", server=options.server, timeout=600)), daemon=True)
    worker.start()
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not test_covers.cover_windows(env):
        time.sleep(0.2)
    time.sleep(3)

    offsets, settle, missed, empty = [], [], 0, 0
    for drag in range(options.drags):
        direction = 1 if drag % 2 == 0 else -1  # back and forth: both directions
        step = (options.drag_step[0] * direction, options.drag_step[1] * direction)
        events = record_drag(env, helper, table, step, int(options.drag_every), count)
        if options.keep_records:
            Path(options.keep_records).mkdir(parents=True, exist_ok=True)
            Path(options.keep_records, "drag-%d.txt" % drag).write_text(
                "".join("%.3f %s %d %d\n" % event for event in events))
        these, settled = analyse_drag(events)
        if not these:
            empty += 1
        offsets += these
        if settled is None:
            missed += 1
        else:
            settle.append(settled)
        time.sleep(1)
    worker.join()
    table.process.kill()
    failures = []
    if offsets:
        print("drag: %d moves of %s px every %d ms; cover offset from its place during the drags (every ms), "
              "median %.1f px, p95 %.1f px, max %.1f px"
              % (count, "%d,%d" % options.drag_step, options.drag_every, statistics.median(offsets),
                 percentile(offsets, 0.95), max(offsets)))
    if empty:
        failures.append("%d of %d drags left no record of the table's moves" % (empty, options.drags))
    if settle:
        print("drag: in place after the last move, median %.0f ms, max %.0f ms (%d drags; from the X server's "
              "notifications)" % (statistics.median(settle), max(settle), len(settle)))
    if missed:
        failures.append("%d of %d drags ended with the cover not in place within 1.5 s" % (missed, options.drags))
    run = result.get("run")
    if run is not None and run.returncode != 0:
        print(run.describe())
        failures.append("hudctl ended with status %d in the drag run" % run.returncode)
    return failures


def run_raises(env, options):
    """Tables A and B overlapping, raised in turn; seconds from each raise until the screen
    shows it (see the module's text)."""
    import test_desktop  # the desktop's tables and HUD

    class Owner:  # what test_desktop.Desk asks of a test
        def __init__(self):
            self.env, self.cleanups = env, []

        def addCleanup(self, function, *args):
            self.cleanups.append((function, args))

        def fail(self, text):
            raise AssertionError(text)

    owner = Owner()
    desk = test_desktop.Desk(owner)
    stacking = test_desktop.Stacking
    failures, times = [], []
    try:
        desk.start_table(1, *stacking.A, test_desktop.FELT_A, "Table A")
        desk.start_table(2, *stacking.B, test_desktop.FELT_B, "Table B")
        items = [*test_desktop.image_item(11, "red", *stacking.A_ITEM), *test_desktop.image_item(21, "green",
                                                                                                  *stacking.B_ITEM)]
        desk.start_hud(desk.new_hud(1), desk.new_hud(2), "!sleep 500", *items, *test_desktop.show(1, 11),
                       *test_desktop.show(2, 21), "GSKH:WindowUpdater\t1\trefresh", "GSKH:WindowUpdater\t2\trefresh")
        a_point = desk.at(1, stacking.A_ITEM[0] + test_desktop.IMAGE_W // 2, stacking.A_ITEM[1] + 8)
        b_point = desk.at(2, stacking.B_ITEM[0] + test_desktop.IMAGE_W // 2, stacking.B_ITEM[1] + 8)
        near = test_desktop.near
        start = time.monotonic()
        for _ in range(5):
            env.screenshot()
        shot_seconds = (time.monotonic() - start) / 5
        for turn in range(options.raises):
            front = 1 if turn % 2 == 0 else 2
            mine, theirs = (a_point, b_point) if front == 1 else (b_point, a_point)
            colour = test_desktop.RED if front == 1 else test_desktop.GREEN
            felt = test_desktop.FELT_A if front == 1 else test_desktop.FELT_B
            start = time.monotonic()
            desk.manager("windowactivate", desk.tables[front].xid)
            while True:
                shot = env.screenshot()
                if near(shot.pixel(*mine), colour) and near(shot.pixel(*theirs), felt):
                    times.append(time.monotonic() - start)
                    break
                if time.monotonic() - start > 5:
                    failures.append("raise %d: the screen never showed table %d in front" % (turn, front))
                    break
            time.sleep(0.3)
    finally:
        for function, args in reversed(owner.cleanups):
            function(*args)
    if times:
        print("raises: %d raises by the window manager, raise to the screen showing it, median %.0f ms, p95 %.0f ms "
              "max %.0f ms (one composited screenshot takes about %.0f ms)"
              % (len(times), 1000 * statistics.median(times), 1000 * percentile(times, 0.95), 1000 * max(times),
                 1000 * shot_seconds))
    else:
        failures.append("no raise was timed")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--trials", type=int, default=25, help="latency trials (0: none)")
    parser.add_argument("--gap", type=int, default=300,
                        help="ms from the screen's last change to the next trial's batch (over 5000: a quiet client)")
    parser.add_argument("--setter", choices=("setText", "setBack", "both"), default="both",
                        help="what each latency trial changes before its refresh (both: a run for each)")
    parser.add_argument("--drag", type=float, default=2.0, help="seconds per drag (0: no drags)")
    parser.add_argument("--drags", type=int, default=3)
    parser.add_argument("--drag-step", type=lambda text: tuple(int(v) for v in text.split(",")), default=(4, 2),
                        help="px per move, x,y (drags alternate in direction)")
    parser.add_argument("--drag-every", type=float, default=40, help="ms between moves")
    parser.add_argument("--keep-records", metavar="DIR",
                        help="write each drag's record of both windows (ms, T or C, x, y) to DIR/drag-N.txt")
    parser.add_argument("--server", help="another build's GlimmerstackHud.exe (e.g. today's main, side by side)")
    parser.add_argument("--desktop", action="store_true",
                        help="on a desktop with a window manager and a compositor, not the bare X server")
    parser.add_argument("--raises", type=int, default=20, help="with --desktop: tables raised in turn (0: none)")
    options = parser.parse_args()
    if options.desktop and harness.desktop_missing():
        print("FAILED: " + harness.desktop_missing())
        return 1
    env = harness.desktop() if options.desktop else harness.environment()
    print("server: %s, on %s" % (options.server or harness.program("GlimmerstackHud.exe"),
                                 "a desktop (openbox, picom)" if options.desktop else "the bare X server"))
    failures = run_latencies(env, options) if options.trials > 0 else []
    if options.drag > 0:
        failures += run_drag(env, options)
    if options.desktop and options.raises > 0 and not options.server:
        failures += run_raises(env, options)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
