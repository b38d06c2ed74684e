#!/usr/bin/env bash
# Times archive creation with ovak DePak (every core, as by default) against
# bsdtar, 7z, Info-ZIP and GNU tar with pigz, zstd -T0 and xz -T0, on two
# corpora that it makes: many small source-like files, and a few large mixed
# files (part incompressible); then an update (add one small file, delete one
# entry) of a 300 MB zip against Info-ZIP and 7z, and one small file added to
# a plain tar of the same data, in place and rewritten, against GNU tar and bsdtar.
#   bench/parallel_bench.sh [BUILD_DIR]   (default: build; RUNS=3 runs each,
#   SLOW_RUNS=1 of xz and 7z; SMALL_MB=100 and LARGE_MB=300 of data;
#   PARTS=create or PARTS=update for one half, PARTS=zip for zip creation alone,
#   PARTS=slow for the creation of tar.xz and 7z alone,
#   PARTS=tar for the tar update alone, PARTS=test for the test of each corpus's zip:
#   ours, ours -mt1, unzip -tq and one unzip -tq a core, each on a share of the names;
#   PARTS=extract for its extraction: the same, with unzip -q and bsdtar -xf;
#   PARTS=aes for the zip of each corpus with AES-256 against the same zip plain)
# The runs of all tools on one step alternate; each tool's median is shown,
# with its time over ours, its output's size and its peak memory. Every
# compressor runs at its default level, which is ours too: gzip 6, zstd 3,
# xz 6, 7z 5.
set -euo pipefail

build_dir=$(cd "${1:-build}" && pwd)
runs=${RUNS:-3}
ovak="$build_dir/ovak"
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/install-deps.sh" libarchive-tools p7zip-full zip unzip pigz zstd xz-utils tar time python3
for tool in "$ovak" bsdtar 7z zip unzip pigz zstd xz tar /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/parallel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir config
export XDG_CONFIG_HOME="$work/config"
cores=$(nproc)

python3 - "${SMALL_MB:-100}" "${LARGE_MB:-300}" <<'PY'
import os, random, sys
small_mb, large_mb = int(sys.argv[1]), int(sys.argv[2])
rng = random.Random(20261220)
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz_") for _ in range(rng.randint(2, 12)))
         for _ in range(4000)]
def source(size):
    out = bytearray()
    while len(out) < size:
        indent = b"    " * rng.randint(0, 3)
        out += indent + b" ".join(rng.choice(words) for _ in range(rng.randint(3, 10))) + b";\n"
    return bytes(out[:size])
# Many small source-like files in nested folders.
total, i = 0, 0
while total < small_mb * 1_000_000:
    size = int(rng.lognormvariate(8.5, 1.0)) + 100
    folder = f"small/m{i % 30:02d}/p{i % 11}"
    os.makedirs(folder, exist_ok=True)
    with open(f"{folder}/f{i:06d}.c", "wb") as f:
        f.write(source(size))
    total += size
    i += 1
print(f"small: {i} files, {total / 1e6:.0f} MB")
# A few large files: text-like, random, and text with random stretches.
os.makedirs("large", exist_ok=True)
chunk = 1 << 20
for n in range(6):
    with open(f"large/big{n}.dat", "wb") as f:
        for _ in range(large_mb // 6):
            kind = n % 3 if n % 3 != 2 else rng.randint(0, 1)
            f.write(source(chunk) if kind == 0 else rng.randbytes(chunk))
print(f"large: 6 files, {large_mb} MB")
PY

# Prints "SECONDS PEAK_KB" of one run of the command, after the clean-up.
timed() {
  local clean=$1
  shift
  eval "$clean"
  /usr/bin/time -f "%e %M" -o time.out bash -c "$*" >command.out 2>&1 || {
    echo "failed: $*" >&2
    cat command.out >&2
    [ -f work.txt ] && cat work.txt >&2
    exit 1
  }
  cat time.out
}

median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }

# step TITLE OUTPUT CLEAN NAME COMMAND [NAME COMMAND]...: the first command
# is ours; the runs of all commands alternate. OUTPUT is the file whose size
# is shown (%s in the commands is replaced by a name of the tool's own).
step() {
  local title=$1 output=$2 clean=$3 stepRuns=${STEP_RUNS:-$runs}
  shift 3
  local names=() commands=()
  while [ $# -gt 0 ]; do
    names+=("$1")
    commands+=("$2")
    shift 2
  done
  declare -A all=()
  for _ in $(seq "$stepRuns"); do
    for i in "${!names[@]}"; do
      local file=${output//%s/$i}
      all[$i]+="$(timed "${clean//%s/$file}" "${commands[$i]//%s/$file}")"$'\n'
      if [ -n "$output" ]; then cp -f "$file" "kept-$i"; fi
    done
  done
  local ourTime=""
  for i in "${!names[@]}"; do
    read -r seconds memory <<<"$(printf '%s' "${all[$i]}" | runs=$stepRuns median)"
    [ -z "$ourTime" ] && ourTime=$seconds
    local size="-"
    [ -n "$output" ] && size=$(stat -c %s "kept-$i")
    printf '| %-22s | %-34s | %8s | %6.2f | %13s | %9s |\n' "$title" "${names[$i]}" "$seconds" \
      "$(awk -v a="$seconds" -v b="$ourTime" 'BEGIN { print (b > 0 ? a / b : 0) }')" "$size" "$memory"
  done
  rm -f kept-*
}

# The machine may be shared: each table says the load it started under.
header() {
  echo
  echo "$1"
  echo
  echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  echo "| step                   | tool                               | time (s) | /ours |  output (B)   | peak (KB) |"
  echo "|------------------------|------------------------------------|---------:|------:|--------------:|----------:|"
}

# PARTS="create update" (the default) or either alone.
parts=${PARTS:-create update}
# The bound of whole entries in parallel: the tree's files cut into one list
# a core, each zipped by a bsdtar process of its own, all at once; its
# output's size is the shards' sum.
sharded() {
  local corpus=$1 out=$2
  echo "find $corpus -type f | sort >files.txt && split -n r/$cores files.txt list. &&" \
    "for l in list.*; do bsdtar -a -cf $out.shard-\$l.zip -T \$l & done; wait &&" \
    "truncate -s \$(du -cb $out.shard-*.zip | tail -1 | cut -f1) $out"
}

for corpus in small large; do
  [[ $parts == *create* || $parts == *zip* || $parts == *slow* ]] || break
  if [[ $parts == *zip* ]]; then
    header "Create zip, corpus $corpus ($cores cores)"
  elif [[ $parts == *slow* ]]; then
    header "Create tar.xz and 7z, corpus $corpus ($cores cores)"
  else
    header "Create, corpus $corpus ($cores cores)"
  fi
  if [[ $parts == *zip* ]]; then
    step "zip" "out-%s.zip" "rm -f %s %s.shard-* list.*" \
      "ours" "$ovak DePak work.txt a %s $corpus" \
      "ours -mt1" "$ovak DePak work.txt a -mt1 %s $corpus" \
      "bsdtar" "bsdtar -a -cf %s $corpus" \
      "$cores sharded bsdtar" "$(sharded "$corpus" %s)" \
      "Info-ZIP zip -r" "zip -qr %s $corpus" \
      "7z a -tzip" "7z a -tzip -bd %s $corpus"
    continue
  fi
  if [[ $parts != *slow* ]]; then
  step "tar.gz" "out-%s.tar.gz" "rm -f %s" \
    "ours" "$ovak DePak work.txt a %s $corpus" \
    "ours -mt1" "$ovak DePak work.txt a -mt1 %s $corpus" \
    "bsdtar -czf" "bsdtar -czf %s $corpus" \
    "tar -I pigz" "tar -I pigz -cf %s $corpus"
  step "tar.zst" "out-%s.tar.zst" "rm -f %s" \
    "ours" "$ovak DePak work.txt a %s $corpus" \
    "bsdtar zstd:threads=$cores" "bsdtar --zstd --options zstd:threads=$cores -cf %s $corpus" \
    "tar -I 'zstd -T0'" "tar -I 'zstd -T0' -cf %s $corpus"
  fi
  # xz and 7z take minutes a run on the large corpus: SLOW_RUNS of them (default 1).
  STEP_RUNS=${SLOW_RUNS:-1} step "tar.xz" "out-%s.tar.xz" "rm -f %s" \
    "ours" "$ovak DePak work.txt a %s $corpus" \
    "bsdtar xz:threads=$cores" "bsdtar -J --options xz:threads=$cores -cf %s $corpus" \
    "tar -I 'xz -T0'" "tar -I 'xz -T0' -cf %s $corpus"
  [[ $parts == *slow* ]] || step "zip" "out-%s.zip" "rm -f %s" \
    "ours" "$ovak DePak work.txt a %s $corpus" \
    "ours -mt1" "$ovak DePak work.txt a -mt1 %s $corpus" \
    "bsdtar" "bsdtar -a -cf %s $corpus" \
    "Info-ZIP zip -r" "zip -qr %s $corpus" \
    "7z a -tzip" "7z a -tzip -bd %s $corpus"
  STEP_RUNS=${SLOW_RUNS:-1} step "7z" "out-%s.7z" "rm -f %s" \
    "ours" "$ovak DePak work.txt a %s $corpus" \
    "7z a -t7z" "7z a -t7z -bd %s $corpus"
done

# The bound of testing or extracting whole entries in parallel: the zip's
# names cut into one list a core, each given to an unzip process of its own
# (with the switches that follow the archive), all at once.
sharded_unzip() {
  local archive=$1
  shift
  echo "unzip -Z1 $archive | grep -v '/\$' >names.txt && split -n r/$cores names.txt list. &&" \
    "for l in list.*; do xargs -r -a \$l unzip $* $archive >/dev/null & done; wait"
}

if [[ $parts == *test* ]]; then
  for corpus in small large; do
    "$ovak" DePak work.txt a "test-$corpus.zip" "$corpus" >/dev/null
    header "Test of the zip of corpus $corpus ($(($(stat -c %s "test-$corpus.zip") / 1000000)) MB, $cores cores)"
    step "t" "" "rm -f list.* names.txt" \
      "ours" "$ovak DePak work.txt t test-$corpus.zip" \
      "ours -mt1" "$ovak DePak work.txt t -mt1 test-$corpus.zip" \
      "unzip -tq" "unzip -tq test-$corpus.zip" \
      "$cores sharded unzip -tq" "$(sharded_unzip "test-$corpus.zip" -tq)"
    rm -f "test-$corpus.zip"
  done
  # The smallest zip that gets threads (two files): what starting them costs.
  find small -name '*.c' | sort | sed -n 1,2p >two.txt
  "$ovak" DePak work.txt a test-two.zip @two.txt >/dev/null
  header "Test of a zip of two small files"
  step "t" "" "true" \
    "ours" "$ovak DePak work.txt t test-two.zip" \
    "ours -mt1" "$ovak DePak work.txt t -mt1 test-two.zip"
  rm -f test-two.zip two.txt
fi

if [[ $parts == *extract* ]]; then
  for corpus in small large; do
    "$ovak" DePak work.txt a "x-$corpus.zip" "$corpus" >/dev/null
    header "Extraction of the zip of corpus $corpus ($cores cores)"
    step "x" "" "rm -rf out list.* names.txt && mkdir out" \
      "ours" "$ovak DePak work.txt x -o out x-$corpus.zip" \
      "ours -mt1" "$ovak DePak work.txt x -mt1 -o out x-$corpus.zip" \
      "unzip -q" "unzip -q x-$corpus.zip -d out" \
      "bsdtar -xf" "bsdtar -xf x-$corpus.zip -C out" \
      "$cores sharded unzip -q" "$(sharded_unzip "x-$corpus.zip" -q -d out)"
    rm -rf out "x-$corpus.zip"
  done
fi

# The password from a file, as programs give it; the plain zip is the first row.
if [[ $parts == *aes* ]]; then
  printf 'bench-password\n' >password.txt
  for corpus in small large; do
    header "Create zip, AES-256 against plain, corpus $corpus ($cores cores)"
    step "zip" "out-%s.zip" "rm -f %s" \
      "ours" "$ovak DePak work.txt a %s $corpus" \
      "ours -p@FILE (AES-256)" "$ovak DePak work.txt a -p@password.txt %s $corpus" \
      "ours -mt1" "$ovak DePak work.txt a -mt1 %s $corpus" \
      "ours -mt1 -p@FILE" "$ovak DePak work.txt a -mt1 -p@password.txt %s $corpus" \
      "7z a -tzip -mem=AES256" "7z a -tzip -mem=AES256 -pbench-password -bd %s $corpus"
  done
fi

echo "tiny" >tiny.txt
if [[ $parts == *update* || $parts == *tar* ]]; then
  # A new name goes where the tar ends; a second link to the archive makes
  # ours rewrite it, as it did before the append (and does for a name it holds).
  # The copy is flushed before each run: ours flushes the tar it appends to,
  # which would otherwise write out the whole copy just made.
  "$ovak" DePak work.txt a base.tar small large >/dev/null
  header "Update of a $(($(stat -c %s base.tar) / 1000000)) MB tar"
  step "add one small file" "" "rm -f u.link && cp base.tar u.tar && sync u.tar" \
    "ours (in place)" "$ovak DePak work.txt a u.tar tiny.txt" \
    "ours, rewritten" "ln -f u.tar u.link && $ovak DePak work.txt a u.tar tiny.txt" \
    "GNU tar -rf" "tar -rf u.tar tiny.txt" \
    "bsdtar -rf" "bsdtar -rf u.tar tiny.txt"
  rm -f base.tar u.tar u.link
fi

[[ $parts == *update* ]] || exit 0
# The update: a zip of about 300 MB (both corpora), one small file added, one entry deleted.
"$ovak" DePak work.txt a base.zip small large >/dev/null
victim=small/$(cd small && find . -name '*.c' | sort | sed -n 's|^\./||; 1p')
header "Update of a $(($(stat -c %s base.zip) / 1000000)) MB zip"
step "add one small file" "" "cp base.zip u.zip" \
  "ours" "$ovak DePak work.txt a u.zip tiny.txt" \
  "Info-ZIP zip" "zip -q u.zip tiny.txt" \
  "7z a" "7z a -bd u.zip tiny.txt"
step "delete one entry" "" "cp base.zip u.zip" \
  "ours" "$ovak DePak work.txt d u.zip $victim" \
  "Info-ZIP zip -d" "zip -q -d u.zip $victim" \
  "7z d" "7z d -bd u.zip $victim"
