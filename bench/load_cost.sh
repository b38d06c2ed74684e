#!/usr/bin/env bash
# What it costs to load DEPAK.DLL: a minimal program that dlopens a trivial
# library and exits, the same program loading DEPAK.DLL, and ovak running two
# commands that never touch an archive. Aim: ovak DePakGetVersion within 1.2
# times the minimal program with the trivial library.
#
# Usage: bench/load_cost.sh [BUILD_FOLDER] [RUNS]   (defaults: build, 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/timing.sh
. bench/timing.sh
build=$(realpath "${1:-build}")
runs=${2:-2000}
for file in ovak DEPAK.DLL; do
  [ -e "$build/$file" ] || { echo "no $build/$file: build first (scripts/build.sh)" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is missing: scripts/install-deps.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 'int trivial(void) { return 0; }' >"$work/trivial.c"
cc -O2 -o "$work/dlopen-exit" bench/minimal_loader.c
cc -O2 -shared -fPIC -o "$work/libtrivial.so" "$work/trivial.c"

# ovak reads ARCHIVER.INI for the settings command; keep the user's out of it.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

names=("minimal program, trivial library" "minimal program, DEPAK.DLL"
       "ovak DePakGetVersion" "ovak DePakGetCursorMode")
commands=("$work/dlopen-exit $work/libtrivial.so" "$work/dlopen-exit $build/DEPAK.DLL"
          "$build/ovak DePakGetVersion" "$build/ovak DePakGetCursorMode")
# Each command must do what it is timed for: DePakGetVersion answers 1.
expected_statuses=(0 0 1 0)
for i in "${!commands[@]}"; do
  status=0
  ${commands[$i]} || status=$?
  [ "$status" -eq "${expected_statuses[$i]}" ] ||
    { echo "exit status $status, not ${expected_statuses[$i]}: ${commands[$i]}" >&2; exit 1; }
done

arguments=()
for i in "${!commands[@]}"; do arguments+=(--command-name "${names[$i]}" "${commands[$i]}"); done
for round in $(seq "$rounds"); do
  time_round "$work/times-$round.json" 50 "${arguments[@]}"
done
echo "## Time per run ($runs runs each in $rounds rounds, hyperfine -N)"
python3 bench/medians.py --title "Median / minimal program" \
  --denominator "minimal program, trivial library" "$work"/times-*.json
echo
echo "aim: ovak DePakGetVersion at most 1.2 times the minimal program with the trivial library"

echo
echo "## Peak memory (maximum resident set, KiB)"
for i in "${!commands[@]}"; do
  # shellcheck disable=SC2086 # a command is a program and its arguments, split on blanks
  peak=$( { /usr/bin/time -f %M ${commands[$i]} >/dev/null || true; } 2>&1 | tail -n 1)
  echo "${names[$i]}: $peak"
done

echo
echo "## Shared objects needed"
for file in ovak DEPAK.DLL; do
  echo "$file: $(readelf -d "$build/$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
done
