#!/usr/bin/env bash
# Builds the 64-bit Windows version with mingw-w64 (build-windows/) and the
# Linux test driver (build-winlinux/), then runs the Windows suite under a
# headless Wine in a fresh prefix: the end-to-end tables against ovak.exe,
# the cases that only Windows has, and the settings table that both builds
# must read alike. Installs its own packages; when Wine cannot be installed
# at all it says so in one line and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if ! bash scripts/install-deps.sh g++-mingw-w64-x86-64-win32 wine64 wine >/dev/null 2>&1; then
  echo "Windows suite skipped: Wine and mingw-w64 cannot be installed on this machine"
  exit 0
fi
bash scripts/install-deps.sh

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build-windows -j "$(nproc)"
cmake -S . -B build-winlinux -DOVAK_WINDOWS_BUILD_DIR="$root/build-windows" >/dev/null
cmake --build build-winlinux -j "$(nproc)"

scratch=$(mktemp -d)
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap stop_wine EXIT
mkdir "$WINEPREFIX"
# Wine's server and helpers outlive the program that starts them; started
# here with closed output, they hold no test's pipes open.
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1
# Relay tracing of MessageBoxW alone is how the tests see a headless box.
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /d user32.MessageBoxW /f \
  </dev/null >/dev/null 2>&1
# The first box starts the desktop process; let that happen here too.
: >"$scratch/command.txt"
wine "$root/build-windows/runner.exe" "Z:${root//\//\\}\\build-windows\\ovak.exe" \
  "Z:${scratch//\//\\}\\command.txt" </dev/null >/dev/null 2>&1

# Wine itself now and then fails to start a program (it exits 1 and prints
# nothing); a test is tried again up to twice, so only a real failure stays.
ctest --test-dir build-winlinux -L windows --output-on-failure -j "$(nproc)" --timeout 600 \
  --repeat until-pass:3
