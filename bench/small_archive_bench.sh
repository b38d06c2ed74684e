#!/usr/bin/env bash
# The cost of a small archive command through ovak: `ovak fDePak w l small.zip`
# (a zip of 20 small files) with two builds side by side, to compare a change
# with what it replaces, and `bsdtar -tvf small.zip` in the same rounds, the
# peer (aim: at most 1.1 times its time).
#
# Usage: bench/small_archive_bench.sh BEFORE_BUILD AFTER_BUILD [RUNS]   (default 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/timing.sh
. bench/timing.sh
before=$(realpath "$1")
after=$(realpath "$2")
runs=${3:-1000}
# Short rounds: the machine's load moves within seconds, and the three
# commands differ by less than it does.
rounds=50
for build in "$before" "$after"; do
  [ -e "$build/ovak" ] || { echo "no $build/ovak: build first" >&2; exit 1; }
done
for tool in hyperfine bsdtar; do
  command -v $tool >/dev/null || { echo "$tool is missing: scripts/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/small-archive-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir "$XDG_CONFIG_HOME" "$work/files"
for i in $(seq 20); do head -c $((i * 100)) /dev/urandom >"$work/files/file-$i.bin"; done
(cd "$work" && "$after/ovak" DePak w.txt a small.zip files)

names=("before: l small.zip" "after: l small.zip" "bsdtar -tvf small.zip")
commands=("$before/ovak fDePak $work/w-before.txt l $work/small.zip"
          "$after/ovak fDePak $work/w-after.txt l $work/small.zip"
          "bsdtar -tvf $work/small.zip")
for command in "${commands[@]}"; do
  # shellcheck disable=SC2086 # a command is a program and its arguments, split on blanks
  $command >/dev/null || { echo "failed: $command" >&2; exit 1; }
done
cmp "$work/w-before.txt" "$work/w-after.txt" || { echo "the two listings differ" >&2; exit 1; }

arguments=()
for i in "${!commands[@]}"; do arguments+=(--command-name "${names[$i]}" "${commands[$i]}"); done
for round in $(seq "$rounds"); do
  time_round "$work/times-$round.json" 3 "${arguments[@]}"
done
echo "## Time per run ($runs runs each in $rounds rounds, hyperfine -N, load average $(cut -d' ' -f1 /proc/loadavg))"
python3 bench/medians.py --title "Median / before" --denominator "before: l small.zip" \
  "$work"/times-*.json
echo
python3 bench/medians.py --title "Median / bsdtar" --denominator "bsdtar -tvf small.zip" \
  "$work"/times-*.json

echo
echo "## Peak memory (the largest resident set of a process of the run, KiB)"
for i in "${!commands[@]}"; do
  # shellcheck disable=SC2086
  peak=$( { /usr/bin/time -f %M ${commands[$i]} >/dev/null || true; } 2>&1 | tail -n 1)
  echo "${names[$i]}: $peak"
done
