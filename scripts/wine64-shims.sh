#!/usr/bin/env bash
# Writes "wine" and "wineboot" into the folder $1 so that, with that folder first
# on PATH, they start the 64-bit Wine: Debian's own commands always pick the
# 32-bit loader when it is installed, even where it cannot run.
set -eu
mkdir -p "$1"
printf '#!/bin/sh\nexec /usr/lib/wine/wine64 "$@"\n' >"$1/wine"
printf '#!/bin/sh\nexec /usr/lib/wine/wine64 wineboot.exe "$@"\n' >"$1/wineboot"
chmod +x "$1/wine" "$1/wineboot"
