#!/usr/bin/env python3
"""How the HUD feels under Wine, scripted: "refresh"-to-pixels latency and the cover's
offset from its place while the table is dragged.

    HUD_WIN_BUILD=build/win64 HUD_WINEARCH=win64 python3 bench/wine_feel.py [--trials 25]
        [--server /path/to/other/GlimmerstackHud.exe]

(with the 64-bit Wine first on PATH, see scripts/wine64-shims.sh; --server runs another
build's server, e.g. today's main, with this build's hudctl and test table).

1. latency: a statistic whose text colour depends on its value; each trial writes a new
   value and "refresh" in one batch, --gap ms after the screen last changed, and hudctl
   times until the statistic's pixels on the screen change (median, p95). The HUD looks
   for commands every few ms while the client is lively (it sent commands within the
   last 5 s); a gap over 5000 ms measures a client that was quiet before the change.
2. drag: the table moves --drag-step px (4,2) every --drag-every ms (40) for --drag seconds, each
   drag back the way the last one went; the
   cover's position (from the X server) is sampled against where the table's report says
   the table is, giving the offset from the cover's place (median, p95), and the time
   from the last move until the cover is exactly in place.

The script ends with status 1 and a "FAILED:" line when a figure lacks its work:
no latency result (a trial whose pixels never changed ends hudctl's measurement),
no offset samples, or a drag after which the cover never came to its place
within 5 s (its 5000 ms would otherwise pass for a settling time).
"""

import argparse
import statistics
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
import test_covers  # noqa: E402
from test_feel import ranged_statistic_line  # noqa: E402

MARGIN = test_covers.MARGIN


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def run_latency(env, options):
    directory = Path(harness.tempfile.mkdtemp(prefix="hud-feel-"))
    table = test_covers.TestTable(env, directory, 200, 150, 640, 480)
    box = (table.state["x"] + 14, table.state["y"] + 22, 28, 10)
    toggle = " ".join("GSKH:TableItemText\\t5\\tsetText\\t%d|GSKH:WindowUpdater\\t1\\trefresh" % value
                      for value in (88, 11))
    run = env.hudctl([
        "GSKH:Directory\t" + harness.win_path(directory),
        test_covers.table_line(1, table.state["hwnd"]),
        ranged_statistic_line(5, 10, 20),
        "GSKH:WindowUpdater\t1\taddTableItem\t5\t0",
        "GSKH:WindowUpdater\t1\tshowTableItem\t5",
        "!sleep 5000",
        "!measure-pixels %d %d %d %d %d %d %s" % ((options.trials, options.gap) + box + (toggle,)),
        "!close",
        "!wait-exit 10000",
    ], "--quiet-pings", server=options.server, timeout=600)
    table.process.kill()
    results = run.info("pixels")
    for event in results:
        print("latency: refresh to pixels, " + event.text)
    if run.returncode != 0:
        print(run.describe())
    failures = []
    if not results:
        failures.append("no refresh-to-pixels result")
    if run.returncode != 0:
        failures.append("hudctl ended with status %d in the latency run" % run.returncode)
    return failures


def run_drag(env, options):
    directory = Path(harness.tempfile.mkdtemp(prefix="hud-feel-"))
    table = test_covers.TestTable(env, directory, 100, 100, 640, 480)
    result = {}
    worker = threading.Thread(target=lambda: result.setdefault("run", env.hudctl([
        "GSKH:Directory\t" + harness.win_path(directory),
        test_covers.table_line(1, table.state["hwnd"]),
        test_covers.statistic_line(5, 10, 20),
        "GSKH:WindowUpdater\t1\taddTableItem\t5\t0",
        "GSKH:WindowUpdater\t1\tshowTableItem\t5",
        "!sleep %d" % (10000 + 1000 * options.drag * options.drags * 3),
        "!close",
        "!wait-exit 10000",
    ], "--quiet-pings", server=options.server, timeout=600)), daemon=True)
    worker.start()
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not test_covers.cover_windows(env):
        time.sleep(0.2)
    time.sleep(3)

    offsets, settle, missed = [], [], 0
    position = [100, 100]
    for drag in range(options.drags):
        direction = 1 if drag % 2 == 0 else -1  # back and forth: both directions
        start = time.monotonic()
        with table.control.open("a") as control:
            while time.monotonic() - start < options.drag:
                position[0] += options.drag_step[0] * direction
                position[1] += options.drag_step[1] * direction
                control.write("move %d %d\n" % tuple(position))
                control.flush()
                time.sleep(options.drag_every / 1000)
                # Where the table is now (its last report) against where the cover is.
                where = [r for r in table.reports() if r["event"] == "move"]
                covers = test_covers.cover_windows(env)
                if where and covers:
                    dx = covers[0]["x"] + MARGIN - where[-1]["x"]
                    dy = covers[0]["y"] + MARGIN - where[-1]["y"]
                    offsets.append((dx * dx + dy * dy) ** 0.5)
        # The drag's end: the table's last move applied, then the cover in place.
        target = (position[0] - MARGIN, position[1] - MARGIN)
        while not [r for r in table.reports() if r["event"] == "move" and (r["x"], r["y"]) == tuple(position)]:
            time.sleep(0.005)
        ended = time.monotonic()
        in_place = False
        while not in_place and time.monotonic() - ended < 5:
            covers = test_covers.cover_windows(env)
            in_place = bool(covers) and (covers[0]["x"], covers[0]["y"]) == target
        if in_place:
            settle.append(1000 * (time.monotonic() - ended))
        else:
            missed += 1
        time.sleep(2)
    worker.join()
    table.process.kill()
    failures = []
    if offsets:
        print("drag: cover offset from its place, median %.1f px, p95 %.1f px, max %.1f px (%d samples)"
              % (statistics.median(offsets), percentile(offsets, 0.95), max(offsets), len(offsets)))
    else:
        failures.append("no cover offset samples during the drags")
    if settle:
        print("drag: in place after the drag's end, median %.0f ms, max %.0f ms (%d drags; sampled through the "
              "X server, ~20 ms per sample)" % (statistics.median(settle), max(settle), len(settle)))
    if missed:
        failures.append("%d of %d drags ended with the cover not in place within 5 s" % (missed, options.drags))
    run = result.get("run")
    if run is not None and run.returncode != 0:
        print(run.describe())
        failures.append("hudctl ended with status %d in the drag run" % run.returncode)
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--trials", type=int, default=25)
    parser.add_argument("--gap", type=int, default=300,
                        help="ms from the screen's last change to the next trial's batch (over 5000: a quiet client)")
    parser.add_argument("--drag", type=float, default=2.0, help="seconds per drag (0: no drags)")
    parser.add_argument("--drags", type=int, default=3)
    parser.add_argument("--drag-step", type=lambda text: tuple(int(v) for v in text.split(",")), default=(4, 2),
                        help="px per move, x,y (drags alternate in direction)")
    parser.add_argument("--drag-every", type=float, default=40, help="ms between moves")
    parser.add_argument("--server", help="another build's GlimmerstackHud.exe (e.g. today's main, side by side)")
    options = parser.parse_args()
    env = harness.environment()
    print("server: %s" % (options.server or harness.program("GlimmerstackHud.exe")))
    failures = run_latency(env, options)
    if options.drag > 0:
        failures += run_drag(env, options)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
