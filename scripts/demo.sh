#!/usr/bin/env bash
# Sets up, builds, and runs the demo HUD over a test table under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh win
echo "The demo is not built yet." >&2
exit 1
