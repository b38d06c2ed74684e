#!/usr/bin/env bash
# Builds the 64-bit and the 32-bit Windows versions with mingw-w64
# (build-windows/, build-windows32/) and the Linux test driver
# (build-winlinux/), then runs the Windows suite under a headless Wine: the
# end-to-end tables against each ovak.exe, the cases that only Windows has,
# and the settings table that both builds must read alike; the 32-bit ovak.exe
# once with each kind of 32-bit library, in 32-bit prefixes. Once a Windows
# build makes our DEPAK.DLL (OVAK_WINDOWS_DEPAK, which this script passes on
# from the environment when set), also its release zip (cpack -G ZIP), the
# engine's tables through that build's ovak.exe, and the zip's main job in a
# fresh prefix. Each suite has a fresh prefix of its own, so that the suites
# run side by side. Installs its own packages; when Wine cannot be installed
# at all it says so in one line and exits 0. OVAK_JOBS caps the parallel jobs
# (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

skip() {
  echo "Windows suite skipped: Wine and mingw-w64 cannot be installed on this machine"
  exit 0
}
# 32-bit Wine comes from the i386 half of the archive, which dpkg must take first.
if [ "${OVAK_NO_INSTALL:-0}" != 1 ] &&
  ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo dpkg --add-architecture i386 >/dev/null 2>&1 || skip
fi
bash scripts/install-deps.sh g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32 wine64 wine \
  wine32:i386 >/dev/null 2>&1 || skip
bash scripts/install-deps.sh

jobs=${OVAK_JOBS:-$(nproc)}
werror=-DOVAK_WERROR="${OVAK_WERROR:-OFF}"
depak=()
[ -z "${OVAK_WINDOWS_DEPAK:-}" ] || depak=(-DOVAK_WINDOWS_DEPAK="$OVAK_WINDOWS_DEPAK")
for build in "build-windows mingw-w64-x86_64" "build-windows32 mingw-w64-i686"; do
  read -r folder toolchain <<<"$build"
  cmake -S . -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" "$werror" \
    "${depak[@]}" >/dev/null
  cmake --build "$folder" -j "$jobs"
  # The release zip, ovak-VERSION-windows-PROCESSOR.zip, of a build that makes our DEPAK.DLL.
  if grep -qx 'OVAK_WINDOWS_DEPAK:BOOL=ON' "$folder/CMakeCache.txt"; then
    (cd "$folder" && cpack -G ZIP >/dev/null)
  fi
done
cmake -S . -B build-winlinux -DOVAK_WINDOWS_BUILD_DIR="$root/build-windows" \
  -DOVAK_WINDOWS32_BUILD_DIR="$root/build-windows32" "$werror" >/dev/null
cmake --build build-winlinux -j "$jobs" --target e2e_tests settings_agreement_tests \
  windows_e2e_tests depak_wine_tests

# The suites and the prefixes they run in, as the driver's build lists them.
prefixes=$root/build-winlinux/wine-prefixes
mapfile -t suites <"$root/build-winlinux/wine-suites.txt"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
stop_wine() {
  for suite in "${suites[@]}"; do
    WINEPREFIX="$prefixes/${suite%% *}" wineserver -k >/dev/null 2>&1 || true
  done
  rm -rf "$prefixes"
}
trap stop_wine EXIT
rm -rf "$prefixes"

# Makes a fresh prefix for one suite: NAME ARCHITECTURE BUILD-FOLDER.
make_prefix() {
  local name=$1 build=$3
  export WINEPREFIX=$prefixes/$name WINEARCH=$2
  mkdir -p "$WINEPREFIX"
  # Wine's server and helpers outlive the program that starts them; started
  # here with closed output, they hold no test's pipes open.
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot -i </dev/null >/dev/null 2>&1
  # Relay tracing of MessageBoxW alone is how the tests see a headless box.
  wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /d user32.MessageBoxW /f \
    </dev/null >/dev/null 2>&1
  # The first box starts the desktop process; let that happen here too.
  : >"$WINEPREFIX/command.txt"
  wine "$build/runner.exe" "Z:${build//\//\\}\\ovak.exe" "Z:${WINEPREFIX//\//\\}\\command.txt" \
    </dev/null >/dev/null 2>&1
}
for suite in "${suites[@]}"; do
  # shellcheck disable=SC2086 # a line of the list is the function's three words
  make_prefix $suite &
done
for _ in "${suites[@]}"; do
  wait -n || { echo "a Wine prefix could not be made" >&2; exit 1; }
done

# Wine itself now and then fails to start a program (it exits 1 and prints
# nothing); a test is tried again up to twice, so only a real failure stays.
ctest --test-dir build-winlinux -L windows --output-on-failure -j "$jobs" --timeout 600 \
  --repeat until-pass:3
