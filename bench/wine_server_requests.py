#!/usr/bin/env python3
"""What our process asks of the wineserver, counted request by request under Wine.

    export WINEPREFIX=...; source scripts/wine-programs.sh
    timeout 900 python3 bench/wine_server_requests.py [--tables 4] [--items 12] [--rounds 8]

Starts the prefix's wineserver with its request trace on (`wineserver -f -p -d1`), stamps each
trace line with the time it was read, and runs one hudctl script in phases, each a series of
rounds one --gap apart (a round is one batch of lines from hudctl):

- idle: nothing sent for --idle seconds;
- refresh: every table a "refresh" alone (an update step with nothing changed);
- resend: every item its current text again, then the refresh (the lines cost, no change);
- one: one item per table a new text, then the refresh;
- all: every item a new text, then the refresh.

hudctl reads the server's area every millisecond while it sleeps and is silent through "!idle":
a long silence of its requests marks each phase, a short one each round's batch. Everything our
process asks from one batch to the next counts for that round, the quiet second included, so the
idle phase's figure is what a gap costs. Prints, per phase, the median per round of each request
kind of each of our threads, and the tables' requests. Fails when the trace does not show the
phases or a phase has no rounds, when our process or hudctl cannot be found in it, or when hudctl
failed. --server runs another build's GlimmerstackHud.exe instead.
"""

import argparse
import atexit
import collections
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
import wine_covers  # noqa: E402

REQUEST = re.compile(r"^([0-9a-f]{4}): ([a-z_0-9]+)\((?!\) = )(?!.*\) = [A-Z0-9])")
FIRST_THREAD = re.compile(r"^([0-9a-f]{4}): init_first_thread\( unix_pid=(\d+)")
NEW_THREAD = re.compile(r"^([0-9a-f]{4}): new_thread\(\) = 0 \{ tid=([0-9a-f]{4})")


class TracedServer:
    """The prefix's persistent wineserver started by us with its trace to a pipe; a reader
    thread keeps (time, line) for every trace line."""

    def __init__(self):
        self.lines = []
        self.process = None

    def start(self, env):
        self.process = subprocess.Popen(["wineserver", "-f", "-p", "-d1"], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        threading.Thread(target=self._read, daemon=True).start()
        time.sleep(1.0)

    def _read(self):
        for raw in self.process.stderr:
            self.lines.append((time.monotonic(), raw.decode(errors="replace")))


def traced_environment(server):
    env = harness.WineEnvironment()
    quiet = env._quiet

    def start_traced(args, timeout, check=False, env=None):
        if args == ["wineserver", "-p"]:
            return server.start(env or harness_env.env)
        return quiet(args, timeout, check, env)
    harness_env = env
    env._quiet = start_traced
    return env.start()


def script(tables, options):
    lines = ["GSKH:Directory\t" + harness.win_path(options.directory)]
    for number, table in enumerate(tables, 1):
        lines.append(test_covers.table_line(number, table.state["hwnd"]))
        for item in range(options.items):
            item_id = number * 100 + item
            lines.append(wine_covers.text_line(item_id, 10 + (item % 4) * 150, 20 + (item // 4) * 60))
            lines.append("GSKH:WindowUpdater\t%d\taddTableItem\t%d\t0" % (number, item_id))
            lines.append("GSKH:WindowUpdater\t%d\tshowTableItem\t%d" % (number, item_id))
    lines += ["!sleep 8000"]
    value = {}

    def text(number, item, new):
        item_id = number * 100 + item
        if new or item_id not in value:
            value[item_id] = (value.get(item_id, 0) + 7) % 100
        return "GSKH:TableItemText\t%d\tsetText\t%d" % (item_id, value[item_id])

    for name, changed in phases(options):
        # hudctl polls the server's area every millisecond while it sleeps, and is silent
        # through "!idle": a long silence marks a phase, a short one each round's batch.
        lines.append("!idle 1500")
        lines.append("!sleep 2000")
        rounds = options.idle * 1000 // options.gap if changed is None else options.rounds
        for _ in range(rounds):
            lines.append("!idle 300")
            if changed is not None:
                for number in range(1, len(tables) + 1):
                    for item in range(changed):
                        lines.append(text(number, item, name != "resend"))
                    lines.append("GSKH:WindowUpdater\t%d\trefresh" % number)
            lines.append("!sleep %d" % options.gap)
    lines += ["!echo done", "!close", "!wait-exit 20000"]
    return lines


def phases(options):
    """(name, items changed per table) in the script's order; None for the idle phase."""
    return [("idle", None), ("refresh", 0), ("resend", options.items), ("one", 1), ("all", options.items)]


def silences(stamped):
    """(end time, length) of every pause of hudctl's polling longer than 0.2 s."""
    found, last = [], None
    for stamp, *_ in stamped:
        if last is not None and stamp - last > 0.2:
            found.append((stamp, stamp - last))
        last = stamp
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tables", type=int, default=4)
    parser.add_argument("--items", type=int, default=12)
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--gap", type=int, default=1000, help="ms between rounds")
    parser.add_argument("--idle", type=int, default=10, help="idle seconds")
    parser.add_argument("--keep-trace", help="write the stamped trace to this file")
    parser.add_argument("--server", help="another build's GlimmerstackHud.exe (side by side)")
    parser.add_argument("--analyse", help="count a trace kept by --keep-trace again (same options)")
    options = parser.parse_args()

    server = TracedServer()
    if options.analyse:
        requests, owner = [], {}
        for line in open(options.analyse, errors="replace"):
            stamp, program, rest = line.split(" ", 2)
            if program != "-":
                owner[rest[:4]] = program
            created = NEW_THREAD.match(rest)
            if created and created.group(1) in owner:
                owner[created.group(2)] = owner[created.group(1)]
            found = REQUEST.match(rest)
            if found and found.group(1) in owner:
                requests.append((float(stamp), owner[found.group(1)], found.group(1), found.group(2)))
        failures = analyse(requests, options)
        for failure in failures:
            print("FAILED: " + failure)
        return 1 if failures else 0
    env = traced_environment(server)
    atexit.register(env.stop)
    options.directory = Path(harness.tempfile.mkdtemp(prefix="hud-trace-"))
    tables = []
    for index in range(options.tables):
        table_dir = options.directory / ("table%d" % index)
        table_dir.mkdir()
        tables.append(wine_covers.QuietTable(env, table_dir, 20 + (index % 6) * 40, 20 + (index // 6) * 40, 640, 480))
    lines = script(tables, options)
    names = {}  # unix pid -> program, read while they run

    def watch():
        while not done.is_set():
            for pid in wine_covers.prefix_pids(env, lambda entry: True):
                try:
                    command = Path("/proc/%d/cmdline" % pid).read_bytes()
                except OSError:
                    continue
                for program in (b"hudctl", b"GlimmerstackHud.exe", b"testtable"):
                    if program in command:
                        names[pid] = program.decode()
                        break
            done.wait(0.5)
    done = threading.Event()
    threading.Thread(target=watch, daemon=True).start()
    run = env.hudctl(lines, "--quiet-pings", timeout=600, server=options.server)
    done.set()
    time.sleep(0.5)

    # Threads to processes: every thread's first request names its unix pid.
    owner = {}
    for _, line in server.lines:
        found = FIRST_THREAD.match(line)
        if found and int(found.group(2)) in names:
            owner[found.group(1)] = names[int(found.group(2))]
        created = NEW_THREAD.match(line)  # a process's other threads are made by its own
        if created and created.group(1) in owner:
            owner[created.group(2)] = owner[created.group(1)]
    if options.keep_trace:
        with open(options.keep_trace, "w") as out:
            for stamp, line in server.lines:
                out.write("%.4f %s %s" % (stamp, owner.get(line[:4], "-"), line))
    requests = []  # (time, program, thread, request)
    for stamp, line in server.lines:
        found = REQUEST.match(line)
        if found and found.group(1) in owner:
            requests.append((stamp, owner[found.group(1)], found.group(1), found.group(2)))
    failures = analyse(requests, options)
    if run.returncode != 0:
        print(run.describe())
        failures.append("hudctl ended with status %d" % run.returncode)
    harness.shutil.rmtree(options.directory, True)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


def analyse(requests, options):
    """Prints each phase's requests per round; returns the failures."""
    failures = []
    ours = [r for r in requests if r[1] == "GlimmerstackHud.exe"]
    control = [r for r in requests if r[1] == "hudctl"]
    if not ours or not control:
        failures.append("our process or hudctl not found in the trace")
    # Each phase starts after a long silence of hudctl, each round after a short one.
    pauses = silences(control)
    phase_starts = [i for i, (_, length) in enumerate(pauses) if length > 1.2]
    found = []
    for order, index in enumerate(phase_starts):
        following = phase_starts[order + 1] if order + 1 < len(phase_starts) else len(pauses)
        found.append([end for end, _ in pauses[index + 1:following]])
    if len(found) != len(phases(options)):
        failures.append("%d phases found in the trace" % len(found))
    for (name, changed), marks in zip(phases(options), found):
        if len(marks) < 2:
            failures.append("phase %s: no rounds in the trace" % name)
            continue
        per_round = collections.defaultdict(list)
        tables_round = collections.defaultdict(list)
        for begin, end in zip(marks, marks[1:]):
            counts = collections.Counter()
            table_counts = collections.Counter()
            for stamp, program, thread, request in requests:
                if begin <= stamp < end:
                    if program == "GlimmerstackHud.exe":
                        counts[(thread, request)] += 1
                    elif program == "testtable":
                        table_counts[request] += 1
            for key in set(k for r in requests if r[1] == "GlimmerstackHud.exe" for k in [(r[2], r[3])]):
                per_round[key].append(counts.get(key, 0))
            for key in set(r[3] for r in requests if r[1] == "testtable"):
                tables_round[key].append(table_counts.get(key, 0))
        seconds = statistics.median(b - a for a, b in zip(marks, marks[1:]))
        total = statistics.median(sum(v[i] for v in per_round.values()) for i in range(len(marks) - 1))
        print("phase %s: %d rounds of %.2f s; our process %g requests per round (%s tables, %d items)"
              % (name, len(marks) - 1, seconds, total, options.tables, options.items))
        for (thread, request), values in sorted(per_round.items(), key=lambda kv: -statistics.median(kv[1])):
            middle = statistics.median(values)
            if middle:
                print("  %s %-28s %6g  [%g-%g]" % (thread, request, middle, min(values), max(values)))
        table_total = statistics.median(sum(v[i] for v in tables_round.values()) for i in range(len(marks) - 1)) \
            if tables_round else 0
        print("  the tables: %g requests per round%s" % (table_total, "".join(
            " %s %g" % (k, statistics.median(v)) for k, v in sorted(tables_round.items()) if statistics.median(v))))
    return failures


if __name__ == "__main__":
    sys.exit(main())
