#!/usr/bin/env bash
# Times create, list and extract of a zip and a tar.gz with ovak DePak and
# our library against bsdtar on the same data, and the peak memory of each.
#   bench/archive_bench.sh [BUILD_DIR]   (default: build; RUNS=3 runs each)
# The data (about 200 MB in some 4000 files) is made from a fixed seed in a
# temporary folder, which is removed at the end.
set -euo pipefail

build_dir=$(cd "${1:-build}" && pwd)
runs=${RUNS:-3}
ovak="$build_dir/ovak"
for tool in "$ovak" /usr/bin/bsdtar /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/archive-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir config
export XDG_CONFIG_HOME="$work/config"

# Mixed sizes: many small files, some medium, a few large; half of the
# files are text that compresses, half are random bytes that do not.
python3 - <<'PY'
import os, random
rng = random.Random(20240501)
words = [bytes(rng.choice(b"etaoinshrdlucmfwyp") for _ in range(rng.randint(2, 9)))
         for _ in range(2000)]
def text(size):
    out = bytearray()
    while len(out) < size:
        out += b" ".join(rng.choice(words) for _ in range(12)) + b"\n"
    return bytes(out[:size])
total = 0
for i in range(4000):
    roll = rng.random()
    size = (rng.randint(200, 16_000) if roll < 0.85 else
            rng.randint(16_000, 400_000) if roll < 0.997 else
            rng.randint(2_000_000, 6_000_000))
    folder = f"data/d{i % 40:02d}/s{i % 7}"
    os.makedirs(folder, exist_ok=True)
    data = text(size) if i % 2 == 0 else rng.randbytes(size)
    with open(f"{folder}/f{i:05d}.{'txt' if i % 2 == 0 else 'bin'}", "wb") as f:
        f.write(data)
    total += size
print(f"data: 4000 files, {total / 1e6:.0f} MB")
PY

# Prints "SECONDS PEAK_KB" of one run of the command, after the clean-up.
timed() {
  local clean=$1
  shift
  eval "$clean"
  /usr/bin/time -f "%e %M" -o time.out "$@" >command.out 2>&1 || {
    echo "failed: $*" >&2
    cat command.out work.txt >&2
    exit 1
  }
  cat time.out
}

median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }

# row STEP OURS THEIRS [CLEAN_OURS CLEAN_THEIRS]: the runs of the two
# commands alternate, so that a change in the machine's load hits both; each
# side's median run is shown.
row() {
  local what=$1 oursAll="" theirsAll=""
  for _ in $(seq "$runs"); do
    oursAll+="$(timed "${4:-}" $2)"$'\n'
    theirsAll+="$(timed "${5:-}" $3)"$'\n'
  done
  read -r ourTime ourMemory <<<"$(printf '%s' "$oursAll" | median)"
  read -r theirTime theirMemory <<<"$(printf '%s' "$theirsAll" | median)"
  printf '| %-16s | %8s | %10s | %+6.1f%% | %9s | %11s |\n' "$what" "$ourTime" "$theirTime" \
    "$(awk -v a="$ourTime" -v b="$theirTime" 'BEGIN { print (a - b) * 100 / b }')" \
    "$ourMemory" "$theirMemory"
}

echo "| step             | ovak (s) | bsdtar (s) |    time | ovak (KB) | bsdtar (KB) |"
echo "|------------------|----------|------------|---------|-----------|-------------|"
for format in zip tar.gz; do
  row "create $format" "$ovak DePak work.txt a ours.$format data" \
    "bsdtar -a -cf theirs.$format data" "rm -f ours.$format" "rm -f theirs.$format"
  # Both list and extract the archive that we made.
  row "list $format" "$ovak DePak work.txt l ours.$format" "bsdtar -tvf ours.$format"
  row "extract $format" "$ovak DePak work.txt x ours.$format -oout-ours" \
    "bsdtar -xf ours.$format -C out-theirs" "rm -rf out-ours" "rm -rf out-theirs; mkdir out-theirs"
done
ls -l ours.* theirs.* | awk '{print "size of " $9 ": " $5 " bytes"}'
