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
# The 32-bit route through the emulator (below) must not see that route's 64-bit
# "wine" on PATH.
path_without_shims=$PATH
. scripts/wine-programs.sh

passed=0
failed=0
step_began=$SECONDS
record() { # name status
  local took="($((SECONDS - step_began)) s)"
  step_began=$SECONDS
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); echo "PASS: $1 $took"; else failed=$((failed + 1)); echo "FAIL: $1 $took"; fi
}

set +e
# No file under src/ includes a file of a higher layer (the build's include
# paths catch most; this sees headers no source of their layer compiles).
python3 scripts/check-layers.py
record "includes follow the layer order" $?
# Every mutex declared under src/ is in LOCKS.md, the lock order's one place.
python3 scripts/check-locks.py
record "every lock is in the lock list" $?
ctest --test-dir build/native --output-on-failure --timeout 120 -j"$(nproc)"
record "native unit tests" $?
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build/sanitize/tests/unit/unit_tests --gtest_brief=1
record "native unit tests under ASan/UBSan" $?
ctest --test-dir build/sanitize -L fuzz --output-on-failure --timeout 300
record "fuzz inputs replayed under ASan/UBSan" $?
python3 -m unittest discover -s tests/scripts -p 'test_*.py'
record "test script checks" $?
# Each benchmark briefly: not for its figure, for its checks that the work it
# times still happens (a failed check prints ERROR OCCURRED; the exit status stays 0).
bench_out=$(timeout 300 build/native/bench/benchmarks --benchmark_min_time=0.01 2>&1)
bench_status=$?
echo "$bench_out"
[ "$bench_status" -eq 0 ] && ! grep -q "ERROR OCCURRED" <<<"$bench_out"
record "native benchmarks do the work they time" $?

(
  . scripts/wine-env.sh
  bash scripts/windows-tests.sh "Windows tests ($HUD_WINEARCH)" "$HUD_WIN_BUILD/tests/win32/win32_tests.exe"
)
record "Windows tests under Wine ($HUD_WINEARCH)" $?

if compgen -G "tests/e2e/test_*.py" >/dev/null; then
  timeout 1800 python3 -m unittest discover -s tests/e2e -p 'test_*.py' -v
  record "end-to-end tests under Wine ($HUD_WINEARCH)" $?
fi

# Where both Wines run, the x64 build (which the other route tests alone) is run
# too, in its own prefix, for what differs most between the builds: the table
# menu's thread and pointer input; so neither build drifts from the other unseen.
x64_e2e=(test_menu test_pointer)
if [ "$HUD_WINEARCH" = win32 ] && timeout 60 /usr/lib/wine/wine64 --version >/dev/null 2>&1; then
  step_began=$SECONDS
  x64_wine_bin=$(mktemp -d)
  bash scripts/wine64-shims.sh "$x64_wine_bin"
  # A build that failed must fail the step: without its programs the tests would only skip.
  bash scripts/build.sh win64 &&
    PATH="$x64_wine_bin:$PATH" HUD_WIN_BUILD=build/win64 HUD_WINEARCH=win64 PYTHONPATH="$root/tests/e2e" \
      timeout 900 python3 -m unittest -v "${x64_e2e[@]}"
  record "end-to-end tests of the menu and the pointer on the x64 build (win64)" $?
  rm -rf "$x64_wine_bin"
fi

# What ships is the 32-bit build. Where this kernel runs no 32-bit code, it runs
# through QEMU's i386 emulator in a private namespace, when that can be had here.
# Of the end-to-end tests, those of start-up and the DDE conversation, every item
# kind on a cover, pointer input (tooltip, popup, drag reports, the menu) and an
# orderly exit, the comparison of both builds' covers and the desktop with a window
# manager and a compositor; HUD_I386_E2E=all runs
# every one (the whole suite, emulated, would take the test command past 25 minutes).
i386_e2e=(test_connection test_items test_pointer test_menu test_builds_alike test_desktop)
if [ "${HUD_I386_E2E:-}" = all ]; then
  i386_e2e=($(cd tests/e2e && for module in test_*.py; do echo "${module%.py}"; done))
fi
if [ "$HUD_WINEARCH" = win64 ] && timeout 900 bash scripts/i386-emulator.sh prepare; then
  export PATH=$path_without_shims HUD_WIN_BUILD=build/win HUD_WINEARCH=win32
  step_began=$SECONDS
  timeout 900 bash scripts/i386-emulator.sh run bash -c '
    . scripts/wine-env.sh
    bash scripts/windows-tests.sh "Windows tests (win32, emulated)" "$HUD_WIN_BUILD/tests/win32/win32_tests.exe" 600'
  record "Windows tests under the 32-bit Wine (emulated i386)" $?
  PYTHONPATH="$root/tests/e2e" timeout 1800 bash scripts/i386-emulator.sh run python3 -m unittest -v "${i386_e2e[@]}"
  record "end-to-end tests under the 32-bit Wine (emulated i386)" $?
fi
set -e

echo
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
