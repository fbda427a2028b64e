#!/usr/bin/env python3
"""Scripted pointer timings under Wine, read from the X server's own notifications
(bench/x_pointer_latency.c, compiled here with the system's C compiler):

1. drag: a statistic is held with the right button and the pointer steps --steps
   times; for each step, the time from the pointer's move until the cover's
   repainted shape reached the X server (median and 95th percentile).
2. hover: the pointer comes to rest on a statistic --hovers times; the time until
   the tooltip window is mapped. It includes the 300 ms rest, the wait for the
   cover's next update step (its timer, 1000 ms) and the main frame's next tick.

    . scripts/wine-programs.sh && python3 bench/wine_pointer.py [--steps 60] [--hovers 8]

A step with no answer within two seconds counts as a timeout; the script ends with
status 1 and a "FAILED:" line when more than half of a phase's trials timed out (the
drag no longer repaints the cover, or no tooltip opens), since its figure would then
come from whatever few answers remain.
"""

import argparse
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
import test_pointer as scene  # noqa: E402
from hudsession import TableSession  # noqa: E402

HELPER_SOURCE = Path(__file__).with_name("x_pointer_latency.c")


def build_helper(folder):
    helper = Path(folder) / "x_pointer_latency"
    subprocess.run(["cc", "-O2", "-o", str(helper), str(HELPER_SOURCE), "-lX11", "-lXext"], check=True)
    return helper


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def summary(name, values, timeouts):
    """Prints the phase's figures; answers a failure text, or None."""
    failure = None
    if timeouts > len(values):
        failure = "%s: %d of %d trials timed out" % (name, timeouts, timeouts + len(values))
    if not values:
        print("%s: no samples (%d timeouts)" % (name, timeouts))
        return failure
    print("%s: median %.1f ms, p95 %.1f ms, min %.1f, max %.1f (%d samples, %d timeouts)"
          % (name, statistics.median(values), percentile(values, 0.95), min(values), max(values), len(values),
             timeouts))
    return failure


def samples(output):
    lines = output.split()
    return [float(v) for v in lines if v != "timeout"], lines.count("timeout")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--steps", type=int, default=60)
    parser.add_argument("--hovers", type=int, default=8)
    args = parser.parse_args()

    folder = Path(tempfile.mkdtemp(prefix="hud-bench-pointer-"))
    helper = build_helper(folder)
    env = harness.environment()
    data = folder / "data"
    images = data / "Data" / "Images" / "Test"
    for name, rgb in (("red", scene.RED), ("green", scene.GREEN), ("blue", scene.BLUE), ("yellow", scene.YELLOW),
                      ("orange", scene.ORANGE)):
        scene.solid_png(images / ("%s.png" % name), scene.IMAGE_W, scene.IMAGE_H, rgb)
    session = TableSession(env)
    failures = []
    try:
        session.start_table(scene.TABLE_X, scene.TABLE_Y, scene.TABLE_W, scene.TABLE_H, "%02x%02x%02x" % scene.FELT)
        session.start_hud("--quiet-pings")
        session.send(scene.PointerOnCovers.script(session.hwnd, harness.win_path(data)))
        session.wait_for("echo pointer-ready", 180)
        time.sleep(3)

        def helper_run(*arguments):
            return subprocess.run([str(helper), *map(str, arguments)], env=env.env, capture_output=True, text=True,
                                  timeout=600, check=True).stdout

        # The drag: small steps to the right and back, so the item stays on the table.
        x, y = scene.TABLE_X + scene.DRAGGED[0] + 2, scene.TABLE_Y + scene.DRAGGED[1] + 2
        env.xdotool("mousemove", x, y)
        time.sleep(0.3)
        env.xdotool("mousedown", 3)
        time.sleep(0.3)
        drag, drag_timeouts = samples(helper_run("shape", "Glimmerstack3TableCover", x, y, 3, 1, args.steps))
        env.xdotool("mouseup", 3)
        failures.append(summary("pointer move -> repainted cover during a drag", drag, drag_timeouts))

        hover, hover_timeouts = [], 0
        hx, hy = scene.TABLE_X + scene.HOVER[0] + 10, scene.TABLE_Y + scene.HOVER[1] + 8
        for attempt in range(args.hovers):
            env.xdotool("mousemove", scene.TABLE_X + scene.EMPTY[0], scene.TABLE_Y + scene.EMPTY[1])
            time.sleep(3.0)  # the open tooltip closes and its X window is withdrawn (about 2 s without a window manager)
            values, timeouts = samples(helper_run("map", "Glimmerstack3TableTooltip", hx, hy + attempt % 3))
            hover += values
            hover_timeouts += timeouts
        failures.append(summary("pointer at rest -> tooltip shown", hover, hover_timeouts))
    finally:
        session.close()
    failures = [failure for failure in failures if failure]
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
