#!/usr/bin/env bash
# Runs one Windows test program under the Wine that scripts/wine-env.sh set up and
# judges it by gtest's own results (scripts/gtest-verdict.py), so that a program
# that crashed can never count as passed, whatever its exit status.
#   scripts/windows-tests.sh LABEL PROGRAM.exe [TIMEOUT_SECONDS]
set -uo pipefail
label=$1 program=$2 limit=${3:-300}
[ -f "$program" ] || { echo "$label: $program is not built"; exit 1; }
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
windows_path() { printf 'Z:%s' "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" | tr / '\\'; }

timeout 120 wine "$program" --gtest_list_tests </dev/null >"$results/list" 2>/dev/null
timeout "$limit" wine "$program" --gtest_brief=1 --gtest_output="xml:$(windows_path "$results/results.xml")" \
  </dev/null 2>&1 | tee "$results/output"
status=${PIPESTATUS[0]}
python3 "$(dirname "$0")/gtest-verdict.py" "$label" "$results/list" "$results/results.xml" "$results/output"
verdict=$?
[ "$status" -eq 0 ] || [ "$verdict" -ne 0 ] || echo "$label: the program exited with status $status after every test passed"
[ "$status" -eq 0 ] && exit "$verdict"
exit 1
