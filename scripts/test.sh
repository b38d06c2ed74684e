#!/usr/bin/env bash
# Builds and runs every test: once plainly, once under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the fuzzers for a minute each, and the
# Windows build's suite under Wine. Installs the packages it needs unless
# OVAK_NO_INSTALL=1; OVAK_WERROR=ON (as CI sets it) makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

run_suite() {
  local folder=$1
  shift
  bash scripts/build.sh "$folder" -DOVAK_WERROR="${OVAK_WERROR:-OFF}" "$@"
  ctest --test-dir "$folder" --output-on-failure -j "$(nproc)" --timeout 300
}

run_suite build
# Leaks are checked, and a sanitizer report fails the test.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite build-sanitize -DOVAK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

bash scripts/fuzz.sh 60
bash scripts/windows-test.sh
