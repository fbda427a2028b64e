#!/usr/bin/env python3
"""The HUD and Wine's own floor side by side, interleaved, on one display.

    HUD_WIN_BUILD=build/win HUD_WINEARCH=win32 python3 bench/wine_side_by_side.py --rounds 6 [--desktop]
        [--before OTHER/GlimmerstackHud.exe] [--out runs.jsonl]

Each round runs bench/wine_covers.py (24 tables, idle then one item per table new each second, quiet
client) with this build, then with --before's server when given (the order alternates between rounds),
then the floor's cases: a copy of ../shared/toolchain/wine-floor/floor.cpp with
bench/probes/floor-like-ours.patch applied, built for the same architecture, run in a Wine prefix and
on an X display of its own, set up as the end-to-end harness sets up its own (with openbox and picom under
--desktop). The cases:

- idle: 24 covers with one one-second timer for all (the floor as it stands), and the same with the
  client channel's work at rest that the protocol asks of any HUD (--protocol: the 100 ms tick, the
  command thread's 50 ms nap and look, the keep-alive written under the area's mutex into an emptied
  area, that is once, as wine_covers.py's quiet client empties nothing while the HUD is at rest);
- one item redrawn and presented with prcDirty, alone and with 21 windows of another process above the
  cover (a cover stacked with its table has the other tables and covers above it); a full update of a
  kept bitmap; one GDI text item drawn and presented with prcDirty, alone and with the 21 windows above.

One JSON line per run goes to --out; the summary at the end gives medians [min-max] per case.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "bench"))
import wine_covers  # noqa: E402  (its import puts the end-to-end harness on the path)
from wine_covers import harness  # noqa: E402
FLOOR_SOURCE = ROOT.parent / "shared" / "toolchain" / "wine-floor" / "floor.cpp"
FLOOR_PATCH = ROOT / "bench" / "probes" / "floor-like-ours.patch"
NUM = r"([0-9.]+)"
# wine_covers.py's busy rounds: 24 tables, one round a second.
REPAINTS_A_SECOND = 24

FLOOR_CASES = (
    ("floor idle: 24 covers, one 1 s timer", ["idle-covers", "--covers", "24", "--coalesce", "--seconds", "24"]),
    ("floor idle: the same + the protocol's tick, nap and keep-alive",
     ["idle-covers", "--covers", "24", "--coalesce", "--protocol", "--seconds", "24"]),
    ("floor: prcDirty, one item", ["ulw-dirty", "--frames", "200"]),
    ("floor: prcDirty, one item, 21 windows above", ["ulw-dirty", "--frames", "200", "--above", "21"]),
    ("floor: full update, kept bitmap", ["ulw-persist", "--frames", "200"]),
    ("floor: one GDI item, prcDirty", ["gdi-dirty", "--frames", "200"]),
    ("floor: one GDI item, prcDirty, 21 windows above", ["gdi-dirty", "--frames", "200", "--above", "21"]),
)


def build_floor(arch, folder):
    shutil.copy(FLOOR_SOURCE, folder / "floor.cpp")
    os.chmod(folder / "floor.cpp", 0o644)
    subprocess.run(["patch", "-s", str(folder / "floor.cpp"), str(FLOOR_PATCH)], check=True)
    compiler = "i686-w64-mingw32-g++-posix" if arch == "win32" else "x86_64-w64-mingw32-g++-posix"
    exe = folder / "floor.exe"
    subprocess.run([compiler, "-O2", "-static", "-o", str(exe), str(folder / "floor.cpp"),
                    "-lgdi32", "-luser32", "-lwinmm"], check=True)
    return exe


def run_floor(exe, args, env):
    """One floor case in env (a display and a prefix of the floor's own): its JSON line, with the
    display's processes' CPU over the run."""
    server = wine_covers.wineserver_pid(env)
    shown_by = wine_covers.display_pids(env)
    before = wine_covers.display_cpu(shown_by)
    started = time.monotonic()
    # Into a file, not a pipe, so that no process of the prefix can hold the run's output open.
    with tempfile.TemporaryFile("w+") as output:
        subprocess.run([*env.loader, str(exe), *args, "--ws", str(server or 0), "--x", str(shown_by["the X server"])],
                       env=env.env, stdout=output, stderr=subprocess.STDOUT, timeout=900, stdin=subprocess.DEVNULL)
        output.seek(0)
        text = output.read()
    after = wine_covers.display_cpu(shown_by)
    lines = [line for line in text.splitlines() if line.startswith("{")]
    result = json.loads(lines[-1]) if lines else {"failed": text[-600:]}
    result["display_cpu_s"] = {name: after[name] - before[name] for name in shown_by}
    result["wall_s"] = time.monotonic() - started
    return result


def run_ours(server, desktop, idle, busy):
    cmd = [sys.executable, "bench/wine_covers.py", "--idle", str(idle), "--busy", str(busy), "--quiet-client",
           "--changed", "1"]
    if server:
        cmd += ["--server", server]
    if desktop:
        cmd += ["--desktop"]
    run = subprocess.run(cmd, cwd=ROOT, capture_output=True, text=True, timeout=1200)
    out = run.stdout
    result = {"rc": run.returncode}
    found = re.search(r"idle: [0-9.]+ s CPU over \d+ s = " + NUM, out)
    result["idle_pct"] = float(found.group(1)) if found else None
    found = re.search(r"idle: wineserver " + NUM, out)
    result["idle_ws_pct"] = float(found.group(1)) if found else None
    found = re.search(r"per cover repaint: ours " + NUM + " ms, the wineserver " + NUM + " ms, the tables " + NUM, out)
    if found:
        result["ours_ms"], result["ws_ms"], result["tables_ms"] = (float(found.group(i)) for i in (1, 2, 3))
    result["failed"] = [line for line in out.splitlines() if line.startswith("FAILED")]
    return result


def spread(values):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    return "%.2f [%.2f-%.2f]" % (statistics.median(values), min(values), max(values))


def less_rest(run, busy, idle):
    """A busy figure less the rest's own work in the same span (the ticks, the naps, the safety ticks),
    which a floor frame does not carry: a share of a core at rest is that many tens of ms a second,
    spread over the second's repaints."""
    if run.get(busy) is None or run.get(idle) is None:
        return None
    return run[busy] - run[idle] * 10 / REPAINTS_A_SECOND


def summarise(records):
    print("\nmedians [min-max] over the rounds")
    for label in sorted({r["label"] for r in records if r["kind"] == "ours"}):
        runs = [r for r in records if r.get("label") == label]
        print("%-58s idle %s %% + wineserver %s %%; one seat per table %s + %s ms"
              % (label, spread([r["idle_pct"] for r in runs]), spread([r["idle_ws_pct"] for r in runs]),
                 spread([r.get("ours_ms") for r in runs]), spread([r.get("ws_ms") for r in runs])))
        print("%-58s one seat per table less the rest's own work: %s + %s ms"
              % ("", spread([less_rest(r, "ours_ms", "idle_pct") for r in runs]),
                 spread([less_rest(r, "ws_ms", "idle_ws_pct") for r in runs])))
    for label, args in FLOOR_CASES:
        runs = [r for r in records if r.get("label") == label and "failed" not in r]
        if args[0] == "idle-covers":
            print("%-58s idle %s %% + wineserver %s %%" % (label, spread([r.get("proc_pct") for r in runs]),
                                                          spread([r.get("wineserver_pct") for r in runs])))
        else:
            print("%-58s %s + %s ms a frame" % (
                label, spread([r["proc_cpu_ms"] / r["frames"] for r in runs if r.get("frames")]),
                spread([r["wineserver_ms"] / r["frames"] for r in runs if r.get("frames")])))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--desktop", action="store_true", help="openbox and picom on the displays")
    parser.add_argument("--before", help="another build's GlimmerstackHud.exe, run in every round too")
    parser.add_argument("--out", default="side-by-side.jsonl")
    parser.add_argument("--idle", type=int, default=36, help="seconds of wine_covers.py's idle phase")
    parser.add_argument("--busy", type=int, default=16, help="seconds of its busy phase")
    parser.add_argument("--only", help="run only the cases whose label contains this text")
    parser.add_argument("--summary-of", help="print the summary of an earlier run's --out file, run nothing")
    options = parser.parse_args()
    if options.summary_of:
        with open(options.summary_of) as earlier:
            summarise([json.loads(line) for line in earlier if line.strip()])
        return 0
    arch = os.environ.get("HUD_WINEARCH", "win32")
    # One Wine server serves one display: the desktop's floor has a prefix of its own.
    prefix = Path.home() / ".cache" / "glimmerstackhud" / ("wineprefix-floor-" + arch + ("-desktop" if options.desktop else ""))
    records = []
    with tempfile.TemporaryDirectory(prefix="hud-floor-") as folder:
        exe = build_floor(arch, Path(folder))
        env = harness.WineEnvironment(prefix=prefix, arch=arch, desktop=options.desktop).start()
        try:
            with open(options.out, "a") as out:
                for round_number in range(options.rounds):
                    builds = [("ours, this build", None)]
                    if options.before:
                        builds.append(("ours, " + options.before, options.before))
                    if round_number % 2:
                        builds.reverse()
                    runs = [(label, "ours", lambda server=server: run_ours(server, options.desktop, options.idle,
                                                                           options.busy)) for label, server in builds]
                    runs += [(label, "floor", lambda args=args: run_floor(exe, args, env)) for label, args in FLOOR_CASES]
                    runs = [run for run in runs if not options.only or options.only in run[0]]
                    for label, kind, run in runs:
                        record = run()
                        record.update(label=label, kind=kind, round=round_number, desktop=options.desktop)
                        records.append(record)
                        out.write(json.dumps(record) + "\n")
                        out.flush()
                        print(json.dumps(record), flush=True)
        finally:
            env.stop()
    summarise(records)
    # A run whose work did not happen gives no figure: say so, and fail.
    failed = [r for r in records if r.get("rc") or r.get("failed")]
    for record in failed:
        print("FAILED: %s, round %d: %s" % (record["label"], record["round"], record.get("failed") or "rc %s" % record["rc"]))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
