#!/usr/bin/env bash
# Pick-up latency of the HUD under Wine (see wine_latency.py); needs the Windows build.
#   bash bench/wine_latency.sh [TRIALS]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-programs.sh
python3 bench/wine_latency.py "$@"
