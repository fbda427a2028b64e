#!/usr/bin/env python3
"""What replacing a HUD costs everyone else, under Wine: the client sends "new" again for a
HUD id whose HUD is up, which stops the old HUD and starts a new one on the same table.

    source scripts/wine-programs.sh; python3 bench/wine_replace.py [--rounds 8]
        [--server /path/to/other/GlimmerstackHud.exe]

For an "OnGame" table (whose HUD runs the mouse monitor) and for an ordinary one, each with a
second, ordinary table and cover beside it, and the pointer resting on the first table:
--rounds replacements, one every 1.5 s. Printed per
kind: the time from the log's "Stopping Hud for object" line to the next "Creating cover
object" line (median, max), and the longest gap between two keep-alives the client received
while the replacements ran (the GUI thread sends one every tick, so a gap is a freeze of
every cover and of the client's channel).

The script ends with status 1 and a "FAILED:" line when a kind's replacements left no
stop-to-create pair in the log, when the client received no keep-alives, or when hudctl
failed.
"""

import argparse
import datetime
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
import test_covers  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parent))
from wine_mouse_monitor import two_tables  # noqa: E402

GAP_MS = 1500


def stamp_ms(line):
    return datetime.datetime.strptime(line.stamp, "%Y/%m/%d %H:%M:%S.%f").timestamp() * 1000


def hud_lines(hud, hwnd, client_name, item):
    return ["GSKH:WindowUpdater\t%d\tnew\t%d\t%s\tsixmax\t400,0,400,300\t0" % (hud, hwnd, client_name),
            test_covers.statistic_line(item, 20, 40),
            "GSKH:WindowUpdater\t%d\taddTableItem\t%d\t0" % (hud, item),
            "GSKH:WindowUpdater\t%d\tshowTableItem\t%d" % (hud, item)]


def measure(env, client_name, options):
    directory = Path(harness.tempfile.mkdtemp(prefix="hud-bench-replace-"))
    tables = two_tables(env, directory)
    # The player's pointer rests on the table whose HUD is replaced, away from its item:
    # the mouse monitor of an "OnGame" table is then at work when its HUD stops.
    env.xdotool("mousemove", tables[0].state["x"] + 250, tables[0].state["y"] + 200)
    lines = ["GSKH:Directory\t" + harness.win_path(directory)]
    lines += hud_lines(1, tables[0].state["hwnd"], client_name, 10)
    lines += hud_lines(2, tables[1].state["hwnd"], "Stars", 20)
    lines += ["!sleep 5000", "!echo replacing"]
    for round_ in range(options.rounds):
        lines += hud_lines(1, tables[0].state["hwnd"], client_name, 100 + round_) + ["!sleep %d" % GAP_MS]
    lines += ["!echo replaced", "!sleep 1000", "!close", "!wait-exit 20000"]
    run = env.hudctl(lines, server=options.server, timeout=600)
    log = harness.read_log(directory)
    for table in tables:
        table.send("close")
    harness.shutil.rmtree(directory, True)

    stops = []
    stopped_at = None
    for line in log:
        if line.message.startswith("Stopping Hud for object"):
            stopped_at = stamp_ms(line)
        elif line.message.startswith("Creating cover object") and stopped_at is not None:
            # A create that came before its round's stop would pair with the next round's.
            if stamp_ms(line) - stopped_at < GAP_MS / 2:
                stops.append(stamp_ms(line) - stopped_at)
            stopped_at = None
    began = [event.time_ms for event in run.info("echo replacing")]
    ended = [event.time_ms for event in run.info("echo replaced")]
    pings = [event.time_ms for event in run.pings()
             if began and ended and began[0] <= event.time_ms <= ended[0] + 1000]
    gaps = [later - earlier for earlier, later in zip(pings, pings[1:])]
    return stops, gaps, run


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=8, help="replacements per kind of table")
    parser.add_argument("--server", help="another build's GlimmerstackHud.exe (e.g. an older main, side by side)")
    options = parser.parse_args()
    env = harness.environment()
    print("server: %s" % (options.server or harness.program("GlimmerstackHud.exe")))
    failures = []
    for client_name in ("OnGame", "Stars"):
        stops, gaps, run = measure(env, client_name, options)
        if stops:
            print("%s: stop to next create, median %.0f ms, max %.0f ms (%d replacements)"
                  % (client_name, statistics.median(stops), max(stops), len(stops)))
        else:
            failures.append("%s: no stop followed by a create in the log" % client_name)
        if gaps:
            print("%s: keep-alives while replacing, longest gap %.0f ms, median gap %.0f ms (%d keep-alives)"
                  % (client_name, max(gaps), statistics.median(gaps), len(gaps) + 1))
        else:
            failures.append("%s: no keep-alives received while replacing" % client_name)
        if run.returncode != 0:
            print(run.describe())
            failures.append("%s: hudctl ended with status %d" % (client_name, run.returncode))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
