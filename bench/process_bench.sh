#!/usr/bin/env bash
# Whole-process costs, side by side in one run:
#  - ovak DePakGetVersion against the minimal program that loads the same
#    DEPAK.DLL and exits (aim: at most 1.2 times its time);
#  - ovak DePakSetCursorMode w 3 against git config writing the same key of
#    the same file, with git's own durability and with ovak's (aim: at most
#    1.5 times git's time when both flush);
# then the peak memory of each and the flushes that each write makes.
#
# Usage: bench/process_bench.sh [BUILD_FOLDER] [RUNS]   (defaults: build, 1000)
# The files lie in a temporary folder under TMPDIR (else /tmp), which must be
# on a disk: on tmpfs a flush costs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/timing.sh
. bench/timing.sh
build=$(realpath "${1:-build}")
runs=${2:-1000}
for file in ovak DEPAK.DLL; do
  [ -e "$build/$file" ] || { echo "no $build/$file: build first" >&2; exit 1; }
done
for tool in hyperfine git cc python3 /usr/bin/time strace; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/process-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
[ "$(stat -f -c %T "$work")" != tmpfs ] ||
  echo "warning: $work is on tmpfs, where flushing costs nothing" >&2
cc -O2 -o "$work/minimal-loader" bench/minimal_loader.c
cc -O2 -shared -fPIC -o "$work/flush-on-rename.so" bench/flush_on_rename.c -ldl

# ovak's settings and git's file start with the same bytes; git reads no
# configuration of the machine or the user, as ovak reads none.
export XDG_CONFIG_HOME="$work/config" GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
mkdir "$XDG_CONFIG_HOME"
settings='; settings of several programs
[Viewer]
Width = 640
[HESTRAL]
GroundMode = 0
CursorMode = 4
Interval = 1'
for file in "$XDG_CONFIG_HOME/ARCHIVER.INI" "$work/git.ini" "$work/git-fsync.ini" \
  "$work/git-flushed.ini"; do
  printf '%s\n' "$settings" >"$file"
done

ovak_write="$build/ovak DePakSetCursorMode w"
git_write="git config --file $work/git.ini hestral.cursormode"
git_fsync_write="git -c core.fsync=config -c core.fsyncMethod=fsync config --file $work/git-fsync.ini hestral.cursormode"
git_flushed_write="git config --file $work/git-flushed.ini hestral.cursormode"
preload="LD_PRELOAD=$work/flush-on-rename.so"

# name|environment|command|exit status|prepare: each timed run writes 3 over
# the 4 that its preparation wrote, so that every run really rewrites the file.
benchmarks=(
  "minimal program, DEPAK.DLL||$work/minimal-loader $build/DEPAK.DLL|0|"
  "ovak DePakGetVersion||$build/ovak DePakGetVersion|1|"
  "ovak DePakSetCursorMode w 3||$ovak_write 3|1|$ovak_write 4"
  "git config||$git_write 3|0|$git_write 4"
  "git config -c core.fsync=config||$git_fsync_write 3|0|$git_fsync_write 4"
  "git config, flushed as ovak flushes|$preload|$git_flushed_write 3|0|$git_flushed_write 4"
)

for entry in "${benchmarks[@]}"; do
  IFS='|' read -r name environment command expected prepare <<<"$entry"
  status=0
  # shellcheck disable=SC2086 # a command is a program and its arguments, split on blanks
  env $environment $command || status=$?
  [ "$status" -eq "$expected" ] || { echo "exit status $status, not $expected: $command" >&2; exit 1; }
done
# Each write must have stored its value, where the other program would read it.
grep -qx 'CursorMode = 3' "$XDG_CONFIG_HOME/ARCHIVER.INI" ||
  { echo "ovak did not write CursorMode" >&2; exit 1; }
for file in git.ini git-fsync.ini git-flushed.ini; do
  [ "$(git config --file "$work/$file" hestral.cursormode)" = 3 ] ||
    { echo "git did not write $file" >&2; exit 1; }
done

for round in $(seq "$rounds"); do
  for i in "${!benchmarks[@]}"; do
    IFS='|' read -r name environment command expected prepare <<<"${benchmarks[$i]}"
    arguments=(--command-name "$name" "$command")
    # ovak's write answers 1, which hyperfine would take for a failed preparation.
    [ -z "$prepare" ] || arguments=(--prepare "sh -c '$prepare || true'" "${arguments[@]}")
    # The environment (empty or one NAME=VALUE) is hyperfine's, so its command's too.
    ( [ -z "$environment" ] || export "${environment?}"
      time_round "$work/times-$round-$i.json" 20 "${arguments[@]}" )
  done
done

echo "## Time per run ($runs runs each in $rounds rounds, hyperfine -N)"
python3 bench/medians.py --title "ovak DePakGetVersion / command" \
  --numerator "ovak DePakGetVersion" \
  --command "minimal program, DEPAK.DLL" --command "ovak DePakGetVersion" "$work"/times-*.json
echo
python3 bench/medians.py --title "ovak DePakSetCursorMode w 3 / command" \
  --numerator "ovak DePakSetCursorMode w 3" \
  --command "ovak DePakSetCursorMode w 3" --command "git config" \
  --command "git config -c core.fsync=config" --command "git config, flushed as ovak flushes" \
  "$work"/times-*.json
echo
echo "aims: ovak DePakGetVersion at most 1.2 times the minimal program;"
echo "ovak DePakSetCursorMode at most 1.5 times git config flushed as ovak flushes"

echo
echo "## Peak memory (maximum resident set, KiB, the largest of 20 runs)"
for entry in "${benchmarks[@]}"; do
  IFS='|' read -r name environment command expected prepare <<<"$entry"
  peak=0
  for _ in $(seq 20); do
    # shellcheck disable=SC2086
    [ -z "$prepare" ] || $prepare || true
    # shellcheck disable=SC2086
    kib=$( { env $environment /usr/bin/time -f %M $command >/dev/null || true; } 2>&1 | tail -n 1)
    [ "$kib" -le "$peak" ] || peak=$kib
  done
  echo "$name: $peak"
done

echo
echo "## Flushes and renames per write (strace)"
for entry in "${benchmarks[@]:2}"; do
  IFS='|' read -r name environment command expected prepare <<<"$entry"
  # shellcheck disable=SC2086
  $prepare || true
  # shellcheck disable=SC2086
  env $environment strace -f -qq -o "$work/strace.log" \
    -e trace=fsync,fdatasync,sync_file_range,rename,renameat,renameat2 $command || true
  calls=$(sed -n 's/^\([0-9]* *\)\{0,1\}\([a-z0-9_]*\)(.*/\2/p' "$work/strace.log" |
    sort | uniq -c | awk '{ printf "%s %s, ", $1, $2 }')
  echo "$name: ${calls%, }"
done
