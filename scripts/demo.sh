#!/usr/bin/env bash
# Sets up, builds, draws the sample artwork and runs the demo HUD over a test table
# under Wine on a virtual display (HUD_USE_DISPLAY=1: on your own display). Writes
# out/demo.png and prints the message lines the client received.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh native
. scripts/wine-programs.sh
python3 demo/run_demo.py
