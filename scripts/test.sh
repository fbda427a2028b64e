#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the native unit
# tests (plain and under ASan/UBSan), the Windows test programs under Wine, and
# the end-to-end tests of the real programs under Wine on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh
bash scripts/build.sh all

# The Windows and end-to-end tests run the build this machine's Wine can run: the
# 32-bit one, or the x64 one under the 64-bit Wine where 32-bit programs can't run.
. scripts/wine-programs.sh

passed=0
failed=0
record() { # name status
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); echo "PASS: $1"; else failed=$((failed + 1)); echo "FAIL: $1"; fi
}

set +e
# No file under src/ includes a file of a higher layer (the build's include
# paths catch most; this sees headers no source of their layer compiles).
python3 scripts/check-layers.py
record "includes follow the layer order" $?
ctest --test-dir build/native --output-on-failure --timeout 120 -j"$(nproc)"
record "native unit tests" $?
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build/sanitize/tests/unit/unit_tests --gtest_brief=1
record "native unit tests under ASan/UBSan" $?
ctest --test-dir build/sanitize -L fuzz --output-on-failure --timeout 300
record "fuzz inputs replayed under ASan/UBSan" $?
# Each benchmark briefly: not for its figure, for its checks that the work it
# times still happens (a failed check prints ERROR OCCURRED; the exit status stays 0).
bench_out=$(timeout 300 build/native/bench/benchmarks --benchmark_min_time=0.01 2>&1)
bench_status=$?
echo "$bench_out"
[ "$bench_status" -eq 0 ] && ! grep -q "ERROR OCCURRED" <<<"$bench_out"
record "native benchmarks do the work they time" $?

(
  . scripts/wine-env.sh
  tests="$HUD_WIN_BUILD/tests/win32/win32_tests.exe"
  [ -x "$tests" ] || { echo "missing $tests" >&2; exit 1; }
  timeout 300 wine "$tests" --gtest_brief=1 </dev/null
)
record "Windows tests under Wine" $?

if compgen -G "tests/e2e/test_*.py" >/dev/null; then
  timeout 1800 python3 -m unittest discover -s tests/e2e -p 'test_*.py' -v
  record "end-to-end tests under Wine" $?
fi
set -e

echo
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
