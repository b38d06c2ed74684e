#!/usr/bin/env bash
# Builds the fuzzers with clang into build-fuzz, over the pinned libarchive
# built with the same instrumentation (scripts/fuzz-libarchive.sh), and runs each for SECONDS
# (default 60) on a copy of its seed corpus, so the repository is not changed.
# A crash, a leak, a hang or a sanitizer report makes the script fail; the
# input that caused it is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
folder=build-fuzz
targets=(split_fuzzer profile_fuzzer arg_number_fuzzer archive_fuzzer)
# Archives need room for a few entries; every other input stays short.
declare -A max_len=([archive_fuzzer]=8192)
declare -A dictionary=([archive_fuzzer]=fuzz/archive_fuzzer.dict)
# An allocation over the worker's default bound fails as it would there
# (ENOMEM, so result 10) instead of taking the machine's memory.
declare -A asan=([archive_fuzzer]=allocator_may_return_null=1:max_allocation_size_mb=1024)

bash scripts/install-deps.sh
# The pinned libarchive, instrumented as the engine is, in place of the system's.
libarchive=$PWD/$folder/libarchive
bash scripts/fuzz-libarchive.sh "$libarchive" \
  "${OVAK_THIRD_PARTY_SOURCES:-$PWD/build-third-party-sources}"
cmake -S . -B "$folder" -DOVAK_FUZZ=ON -DOVAK_TESTS=OFF -DOVAK_WERROR="${OVAK_WERROR:-OFF}" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DLibArchive_INCLUDE_DIR="$libarchive/include" \
  -DLibArchive_LIBRARY="$libarchive/lib/libarchive.so" >/dev/null
cmake --build "$folder" --target fuzzers -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$folder/artifacts"
failed=0
for target in "${targets[@]}"; do
  cp -r "fuzz/corpus/$target" "$work/$target"
  log="$work/$target.log"
  # The profile fuzzer's file and the archive fuzzer's sandbox live under
  # TMPDIR, which goes with the work folder.
  if TMPDIR="$work" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}${asan[$target]:-}" \
    "$folder/$target" -max_total_time="$seconds" -timeout=10 \
    -max_len="${max_len[$target]:-4096}" ${dictionary[$target]:+-dict="${dictionary[$target]}"} \
    -print_final_stats=1 -artifact_prefix="$PWD/$folder/artifacts/$target-" \
    "$work/$target" >"$log" 2>&1; then
    echo "$target: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$log")"
  else
    failed=1
    tail -n 60 "$log"
    echo "$target: FAILED (input kept in $folder/artifacts/)"
  fi
done
exit $failed
