#!/usr/bin/env bash
# Builds the 64-bit and the 32-bit Windows versions with mingw-w64
# (build-windows/, build-windows32/) and the Linux test driver
# (build-winlinux/), then runs the Windows suite under a headless Wine: the
# end-to-end tables against each ovak.exe, the cases that only Windows has,
# and the settings table that both builds must read alike; the 32-bit ovak.exe
# once with each kind of 32-bit library, in 32-bit prefixes. Each suite has a
# fresh prefix of its own, so that the suites run side by side. Installs its
# own packages; when Wine cannot be installed at all it says so in one line
# and exits 0. Unless OVAK_WINDOWS_DEPAK=OFF, our DEPAK.DLL is built for
# Windows too, with its release zips (cpack -G ZIP), and the suites of its windows
# run: on an Xvfb that this script starts (screenshots in
# build-winlinux/screenshots/), and without a display; so do the engine's
# tables through each width's ovak.exe, the zips' main job in a fresh prefix,
# and each width's windows_system_tests.exe (the engine's system seam and the
# third-party libraries) in a prefix of its width. OVAK_JOBS caps the
# parallel jobs (default: every core).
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
# The locales' sources: a test makes ja_JP.UTF-8 of them for code page 932.
bash scripts/install-deps.sh locales
bash scripts/install-deps.sh
bash scripts/install-deps.sh xvfb imagemagick >/dev/null
# The suites are headless unless a suite's prefix is made on the Xvfb below.
unset DISPLAY

jobs=${OVAK_JOBS:-$(nproc)}
werror=-DOVAK_WERROR="${OVAK_WERROR:-OFF}"
# Our DEPAK.DLL for Windows, and the driver's tests of it, while it is gated.
depak=-DOVAK_WINDOWS_DEPAK="${OVAK_WINDOWS_DEPAK:-ON}"
for build in "build-windows mingw-w64-x86_64" "build-windows32 mingw-w64-i686"; do
  read -r folder toolchain <<<"$build"
  cmake -S . -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" "$werror" "$depak" \
    >/dev/null
  cmake --build "$folder" -j "$jobs"
  # The release zip, ovak-VERSION-windows-PROCESSOR.zip, of a build that makes our DEPAK.DLL.
  if [ "${OVAK_WINDOWS_DEPAK:-ON}" = ON ]; then
    (cd "$folder" && cpack -G ZIP >/dev/null)
  fi
done
cmake -S . -B build-winlinux -DOVAK_WINDOWS_BUILD_DIR="$root/build-windows" \
  -DOVAK_WINDOWS32_BUILD_DIR="$root/build-windows32" "$werror" "$depak" >/dev/null
targets=(e2e_tests settings_agreement_tests windows_e2e_tests)
[ "${OVAK_WINDOWS_DEPAK:-ON}" != ON ] ||
  targets+=(depak_windows_tests windows_ui_tests windows_headless_ui_tests depak_wine_tests
    depak_exe_wine_tests)
cmake --build build-winlinux -j "$jobs" --target "${targets[@]}"

# The suites and the prefixes they run in, as the driver's build lists them.
prefixes=$root/build-winlinux/wine-prefixes
mapfile -t suites <"$root/build-winlinux/wine-suites.txt"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
xvfb=""
stop_wine() {
  for suite in "${suites[@]}"; do
    WINEPREFIX="$prefixes/${suite%% *}" wineserver -k >/dev/null 2>&1 || true
  done
  rm -rf "$prefixes"
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
}
trap stop_wine EXIT
rm -rf "$prefixes"

# The X server of the suites with a display, on a free display number that it
# writes to the file.
if grep -q ' display$' "$root/build-winlinux/wine-suites.txt"; then
  number=$root/build-winlinux/xvfb-display
  rm -f "$number"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" </dev/null >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ ! -s "$number" ] || break
    sleep 0.1
  done
  [ -s "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export OVAK_XVFB_DISPLAY=":$(head -n 1 "$number")"
  rm -rf "$root/build-winlinux/screenshots"
fi

# Makes a fresh prefix for one suite: NAME ARCHITECTURE BUILD-FOLDER [display].
make_prefix() {
  local name=$1 build=$3
  export WINEPREFIX=$prefixes/$name WINEARCH=$2
  [ "${4:-}" != display ] || export DISPLAY=$OVAK_XVFB_DISPLAY
  mkdir -p "$WINEPREFIX"
  # Wine's server and helpers outlive the program that starts them; started
  # here with closed output, they hold no test's pipes open.
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot -i </dev/null >/dev/null 2>&1
  # Relay tracing of MessageBoxW alone is how the tests see a headless box.
  wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /d user32.MessageBoxW /f \
    </dev/null >/dev/null 2>&1
  # The first box starts the desktop process; let that happen here too. On a
  # display the box would wait for a user, and the first window starts it.
  [ "${4:-}" != display ] || return 0
  : >"$WINEPREFIX/command.txt"
  wine "$build/runner.exe" "Z:${build//\//\\}\\ovak.exe" "Z:${WINEPREFIX//\//\\}\\command.txt" \
    </dev/null >/dev/null 2>&1
}
for suite in "${suites[@]}"; do
  # shellcheck disable=SC2086 # a line of the list is the function's words
  make_prefix $suite &
done
for _ in "${suites[@]}"; do
  wait -n || { echo "a Wine prefix could not be made" >&2; exit 1; }
done

# Wine itself now and then fails to start a program (it exits 1 and prints
# nothing); a test is tried again up to twice, so only a real failure stays.
ctest --test-dir build-winlinux -L windows --output-on-failure -j "$jobs" --timeout 600 \
  --repeat until-pass:3

# The engine's system seam and the cross-built libraries, in the first headless
# suite's prefix of each width, tried again as above when Wine fails to start.
if [ "${OVAK_WINDOWS_DEPAK:-ON}" = ON ]; then
  for run in "build-windows win64" "build-windows32 win32"; do
    read -r folder architecture <<<"$run"
    suite=$(awk -v arch="$architecture" '$2 == arch && $4 != "display" { print $1; exit }' \
      "$root/build-winlinux/wine-suites.txt")
    for attempt in 1 2 3; do
      WINEPREFIX=$prefixes/$suite wine "$root/$folder/windows_system_tests.exe" --gtest_brief=1 \
        </dev/null && break
      [ "$attempt" -lt 3 ] || { echo "windows_system_tests failed in $folder" >&2; exit 1; }
    done
  done
fi
