#!/usr/bin/env bash
# Source this to get a virtual X display and a ready Wine prefix for the
# Windows programs; everything started here is torn down when the shell exits.
#   . scripts/wine-env.sh            (uses $DISPLAY instead when HUD_USE_DISPLAY=1)
# Not "set -e"/"set -u": it is sourced and must not change the caller's options.
# HUD_WIN_BUILD names the build folder whose programs this Wine runs.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/glimmerstackhud/wineprefix}
if [ "$(bash "$(dirname "${BASH_SOURCE[0]}")/wine-arch.sh")" = win32 ]; then
  export WINEARCH=win32 HUD_WIN_BUILD=build/win
else
  # The kernel cannot run 32-bit programs (ia32 emulation off), so the 32-bit
  # Wine cannot be used: the 64-bit Wine runs the x64 build instead, in a prefix
  # of its own, and "wine" means the 64-bit loader for everything started here.
  export WINEARCH=win64 HUD_WIN_BUILD=build/win64
  case $WINEPREFIX in *-win64) ;; *) export WINEPREFIX=$WINEPREFIX-win64 ;; esac
  _hud_wine_bin=$(mktemp -d)
  bash "$(dirname "${BASH_SOURCE[0]}")/wine64-shims.sh" "$_hud_wine_bin"
  export PATH="$_hud_wine_bin:$PATH"
fi

hud_xvfb_pid=
if [ "${HUD_USE_DISPLAY:-0}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
  _hud_dispfile=$(mktemp)
  # -displayfd: Xvfb picks a free display number itself, so parallel runs never collide.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$_hud_dispfile" >/dev/null 2>&1 &
  hud_xvfb_pid=$!
  for _i in $(seq 200); do [ -s "$_hud_dispfile" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$_hud_dispfile")"
  rm -f "$_hud_dispfile"
fi

hud_wine_cleanup() {
  wineserver -k >/dev/null 2>&1   # ends every Wine process of this prefix, stray test programs too
  wineserver -w >/dev/null 2>&1   # would never return while the persistent server lives: -k first
  if [ -n "$hud_xvfb_pid" ]; then kill "$hud_xvfb_pid" 2>/dev/null; wait "$hud_xvfb_pid" 2>/dev/null; fi
  if [ -n "${_hud_wine_bin:-}" ]; then rm -rf "$_hud_wine_bin"; fi
}
trap hud_wine_cleanup EXIT

# The persistent server comes before wineboot: "wineserver -p" fails while a
# lingering server of the prefix is still alive, as it is right after wineboot.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot -i </dev/null >/dev/null 2>&1
  # An unhandled exception would otherwise open winedbg's dialog and hang the run.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
fi
# Wine 8 does not read /usr/share/wine/fonts; pinning the font set in the prefix
# keeps text metrics the same on every machine.
if [ -d /usr/share/wine/fonts ]; then
  cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
fi
# Start Wine's services now with output to /dev/null, so they never hold a test runner's pipe.
wine cmd /c exit </dev/null >/dev/null 2>&1
