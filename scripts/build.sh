#!/usr/bin/env bash
# Builds ovak and DEPAK.DLL into FOLDER (default: build), with any further
# arguments handed to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build}
shift || true
cmake -S . -B "$folder" "$@" >/dev/null
cmake --build "$folder" -j "$(nproc)"
