#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test the project.
# Idempotent: when everything is present it only checks and says nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev libstb-dev
  g++-mingw-w64-i686-posix
  wine wine32:i386
  # For kernels that cannot run 32-bit code: the Windows tests then run as a
  # 64-bit build under the 64-bit Wine (see scripts/wine-env.sh).
  g++-mingw-w64-x86-64-posix wine64
  # On such kernels the 32-bit build still runs through QEMU's i386 emulator
  # (scripts/i386-emulator.sh), with a small i386 library built by this compiler.
  gcc-i686-linux-gnu libc6-dev-i386-cross
  xvfb xdotool x11-apps x11-utils imagemagick python3
  # A player's desktop for the end-to-end tests and the demo: a window manager
  # and a compositor on the virtual display.
  openbox picom
  fonts-wine fonts-liberation
  # The free face of the native benchmarks' real glyphs (platform/native/TrueTypeText).
  fonts-dejavu-core
  # The C# binding of the client library is compiled and checked against the DLL
  # (scripts/check-csharp-binding.py); it is not run, so no .NET runtime is needed.
  mono-mcs
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

echo "setup: installing ${missing[*]}" >&2
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done" >&2
