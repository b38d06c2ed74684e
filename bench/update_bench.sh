#!/usr/bin/env bash
# a -u on a 300 MB zip with one changed file, against Info-ZIP's zip -u on
# the same tree and its own zip of it (aim: at most 2 times zip -u). Each run
# starts from a fresh copy of the archive, made outside the timing; both
# rewrite the archive with the one entry replaced.
#
# Usage: bench/update_bench.sh BUILD [RUNS]   (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/timing.sh
. bench/timing.sh
build=$(realpath "$1")
runs=${2:-10}
rounds=$((runs < rounds ? 1 : rounds))
[ -e "$build/ovak" ] || { echo "no $build/ovak: build first" >&2; exit 1; }
for tool in hyperfine zip; do
  command -v $tool >/dev/null || { echo "$tool is missing: scripts/install-deps.sh" >&2; exit 1; }
done

repo=$PWD
work=$(mktemp -d "${TMPDIR:-/tmp}/update-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir "$XDG_CONFIG_HOME"
cd "$work"
# 300 files that come to 1 MB each in the zip: text (1.35 MB of base64 that
# deflates to three quarters, as sources and documents do), and every tenth
# file random bytes, as media are.
mkdir -p tree
for i in $(seq 300); do
  mkdir -p "tree/d$((i % 10))"
  if ((i % 10 == 0)); then
    head -c 1300000 /dev/urandom >"tree/d$((i % 10))/f$i.bin"
  else
    head -c 1000000 /dev/urandom | base64 -w 76 >"tree/d$((i % 10))/f$i.txt"
  fi
done
touch -d 2020-01-01 tree/*/*
"$build/ovak" DePak w.txt a ours.zip tree
zip -qr infozip.zip tree
echo "changed" >>tree/d5/f155.txt

cp ours.zip check.zip
"$build/ovak" DePak w.txt a check.zip -u tree
grep -qx "replaced 1 entry in check.zip" w.txt || { cat w.txt >&2; exit 1; }

arguments=(--prepare "cp $work/ours.zip $work/u.zip" --command-name "ovak a -u"
           "$build/ovak DePak $work/w.txt a u.zip -u tree"
           --prepare "cp $work/infozip.zip $work/z.zip" --command-name "zip -u"
           "zip -qru z.zip tree")
for round in $(seq "$rounds"); do
  time_round "$work/times-$round.json" 1 "${arguments[@]}"
done
echo "## a -u on $(du -m ours.zip | cut -f1) MB ($(du -m infozip.zip | cut -f1) MB for Info-ZIP), one file changed ($runs runs, hyperfine -N)"
python3 "$repo/bench/medians.py" --title "Median / zip -u" --denominator "zip -u" \
  "$work"/times-*.json
