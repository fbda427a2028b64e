#!/usr/bin/env python3
"""The mouse monitor's CPU cost under Wine: the server with two "OnGame" tables (whose
pointer a monitor thread polls every 10 ms) against the same server with two ordinary
tables, each left alone with its covers up.

    bash scripts/build.sh win64          # or win where the kernel runs 32-bit programs
    source scripts/wine-programs.sh; python3 bench/wine_mouse_monitor.py [--span 30] [--rounds 2]

For each kind of table, the server's CPU time (user + system, from /proc/<pid>/stat of its
Wine process) over five-second windows while the pointer rests on the table away from the
items; printed as the median share of one core, and the monitor's cost as the difference.
The goal for the monitor is below 0.5 % of one core. The difference means something only
when the monitor ran with the OnGame tables and not with the ordinary ones (its log lines
tell): otherwise the script ends with status 1 and a "FAILED:" line."""

import argparse
import statistics
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
import test_covers  # noqa: E402
from wine_covers import cpu_seconds, server_pid  # noqa: E402

WINDOW_S = 5


def two_tables(env, directory):
    """Two 400 x 300 test tables side by side, each with its files in a folder of directory."""
    tables = []
    for index in range(2):
        table_dir = directory / ("table%d" % index)
        table_dir.mkdir()
        tables.append(test_covers.TestTable(env, table_dir, 40 + index * 420, 60, 400, 300))
    return tables


def measure(env, client_name, span):
    """The server's CPU shares over WINDOW_S-second windows with two tables of client_name."""
    directory = Path(harness.tempfile.mkdtemp(prefix="hud-bench-monitor-"))
    tables = two_tables(env, directory)
    lines = ["GSKH:Directory\t" + harness.win_path(directory)]
    for number, table in enumerate(tables, 1):
        lines.append("GSKH:WindowUpdater\t%d\tnew\t%d\t%s\tsixmax\t400,0,400,300\t0"
                     % (number, table.state["hwnd"], client_name))
        lines.append(test_covers.statistic_line(number * 10, 20, 40))
        lines.append("GSKH:WindowUpdater\t%d\taddTableItem\t%d\t0" % (number, number * 10))
        lines.append("GSKH:WindowUpdater\t%d\tshowTableItem\t%d" % (number, number * 10))
    settle_ms = 8000
    lines += ["!sleep %d" % (settle_ms + span * 1000 + 2000), "!close", "!wait-exit 20000"]
    result = {}
    worker = threading.Thread(target=lambda: result.setdefault("run", env.hudctl(lines, "--quiet-pings")),
                              daemon=True)
    started = time.monotonic()
    worker.start()
    pid = None
    while pid is None and time.monotonic() - started < 120:
        time.sleep(0.2)
        pid = server_pid(env)
    if pid is None:
        sys.exit("the server did not start")
    # The pointer rests over the first table, away from its item: the monitor polls and finds nothing to do.
    env.xdotool("mousemove", tables[0].state["x"] + 250, tables[0].state["y"] + 200)
    time.sleep(settle_ms / 1000)
    shares = []
    for _ in range(span // WINDOW_S):
        before = cpu_seconds(pid)
        time.sleep(WINDOW_S)
        shares.append((cpu_seconds(pid) - before) / WINDOW_S)
    worker.join()
    log = harness.read_log(directory)
    monitored = any(line.category == "WindowMouseMonitor" for line in log)
    for table in tables:
        table.send("close")
    harness.shutil.rmtree(directory, True)
    return shares, monitored


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--span", type=int, default=30, help="seconds measured per run")
    parser.add_argument("--rounds", type=int, default=2, help="runs of each kind, alternating")
    options = parser.parse_args()
    env = harness.environment()
    results = {"Test Poker": [], "OnGame Poker": []}
    failures = []
    for _ in range(options.rounds):
        for name in results:
            shares, monitored = measure(env, name, options.span)
            results[name] += shares
            if monitored != (name == "OnGame Poker"):
                failures.append("the monitor was %s with %s tables" % ("running" if monitored else "absent", name))
            print("%-13s monitor %s: %s" % (name, "running" if monitored else "absent",
                                            ", ".join("%.2f %%" % (100 * s) for s in shares)))
    plain = statistics.median(results["Test Poker"])
    polled = statistics.median(results["OnGame Poker"])
    print("two ordinary tables: median %.2f %% of one core" % (100 * plain))
    print("two OnGame tables:   median %.2f %% of one core" % (100 * polled))
    print("the mouse monitor:   %.2f %% of one core (goal < 0.5 %%)" % (100 * (polled - plain)))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
