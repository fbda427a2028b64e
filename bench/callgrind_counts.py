#!/usr/bin/env python3
"""Instruction counts of the native repaint and dispatcher benchmarks under
callgrind: a figure that does not move with what else the machine is doing.

    cmake --build build/native --target benchmarks
    python3 bench/callgrind_counts.py [--benchmarks build/native/bench/benchmarks]

Only the timed part is counted (--toggle-collect on the function each timed
loop calls: the busy cover's update step after a hand, one pass of the busy
batch), then divided by how often callgrind saw it called:

    instructions per repaint       = Ir in BusyCover::repaintStep / its calls
    instructions per command line  = Ir in runBusyBatch / (its calls x the batch's lines)

It fails when a count is missing or a benchmark reported an error.
"""

import argparse
import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]

CASES = [
    # name, benchmark filter, the function counted, the benchmark's counter of units per call (None: 1)
    ("repaint of the busy 9-seat cover", "BM_RepaintBusyCover$", "BusyCover::repaintStep()", None),
    ("repaint after one seat's new texts", "BM_RepaintOneSeat$", "BusyCover::repaintStep()", None),
    ("repaint after the same texts re-sent", "BM_RepaintSameTexts$", "BusyCover::repaintStep()", None),
    ("repaint of the busy cover, real glyphs", "BM_RepaintBusyCoverGlyphs$", "BusyCover::repaintStep()", None),
    ("repaint after one seat's new texts, real glyphs", "BM_RepaintOneSeatGlyphs$", "BusyCover::repaintStep()", None),
    ("repaint after the same texts re-sent, real glyphs", "BM_RepaintSameTextsGlyphs$", "BusyCover::repaintStep()",
     None),
    ("command line of the dispatcher's full area", "DispatcherFullArea", "runBusyBatch(", "lines"),
]


def parse(profile):
    """The collected total, per function name how often it was called, and per
    function name the instructions spent in its own code (not its callees)."""
    names, calls, own, total = {}, {}, {}, None
    callee = current = None
    after_call = False
    for line in profile.read_text(errors="replace").splitlines():
        found = re.match(r"c?fn=\((\d+)\)(?: (.*))?$", line)
        if found:
            ident, name = found.groups()
            if name:
                names[ident] = name
            if line.startswith("cfn="):
                callee = names.get(ident)
            else:
                current, callee = names.get(ident), None
            continue
        if line.startswith("calls="):
            if callee is not None:
                calls[callee] = calls.get(callee, 0) + int(line[6:].split()[0])
            callee = None
            after_call = True
            continue
        if line[:1] in "0123456789+-*" and current is not None:
            fields = line.split()
            # The line after calls= is what the call cost in all: not the caller's own.
            if not after_call and len(fields) >= 2:
                own[current] = own.get(current, 0) + int(fields[1])
            after_call = False
            continue
        if line.startswith(("summary:", "totals:")):
            total = int(line.split()[1])
    return total, calls, own


def measure(benchmarks, folder, name, pattern, counted, unit_counter):
    profile = Path(folder) / ("callgrind.%s.out" % re.sub(r"\W", "", pattern))
    run = subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                          "--toggle-collect=*%s*" % counted.rstrip("("), "--callgrind-out-file=%s" % profile,
                          str(benchmarks), "--benchmark_filter=" + pattern, "--benchmark_min_time=1",
                          "--benchmark_format=json"],
                         capture_output=True, text=True, timeout=1800)
    try:
        results = json.loads(run.stdout)["benchmarks"]
    except (ValueError, KeyError):
        results = []
    failed = [r.get("error_message", "") for r in results if r.get("error_occurred")]
    if run.returncode != 0 or not results or failed:
        sys.exit("%s: the benchmark failed under callgrind: %s\n%s" % (name, "; ".join(failed) or run.stdout[-2000:],
                                                                      run.stderr[-2000:]))
    per_call = int(results[0][unit_counter]) if unit_counter else 1
    total, calls, own = parse(profile)
    runs = sum(count for function, count in calls.items() if counted in function)
    if not total or not runs or per_call < 1:
        sys.exit("%s: nothing counted (total %s, %d calls of %s)" % (name, total, runs, counted))
    print("%s: %s instructions each (%s instructions over %d calls of %s%s)"
          % (name, format(round(total / (runs * per_call)), ","), format(total, ","), runs, counted.rstrip("("),
             ", %d %s each" % (per_call, unit_counter) if unit_counter else ""))
    if "Glyphs" in pattern:
        rasteriser = sum(cost for function, cost in own.items() if "stbtt" in function)
        blending = sum(cost for function, cost in own.items() if "TrueTypeFace::draw" in function)
        print("    of which rasterising glyphs (stb_truetype) %.1f %%, blending cached glyphs %.1f %%"
              % (100.0 * rasteriser / total, 100.0 * blending / total))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--benchmarks", default=str(ROOT / "build" / "native" / "bench" / "benchmarks"))
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="hud-callgrind-") as folder:
        for case in CASES:
            measure(options.benchmarks, folder, *case)


if __name__ == "__main__":
    main()
