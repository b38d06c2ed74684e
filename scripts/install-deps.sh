#!/usr/bin/env bash
# Installs Debian packages: those named as arguments, or without arguments
# the ones that the build, the tests and the benchmarks need. Asks apt only
# for what is missing, so a second run costs nothing. Fails when apt does.
# With OVAK_NO_INSTALL=1 nothing is installed: missing packages are named
# and the script fails (on a system without dpkg it says nothing).
set -euo pipefail

if [ $# -gt 0 ]; then
  packages=("$@")
else
  packages=(
    cmake g++ make pkg-config
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libarchive-dev libarchive-tools unzip zip
    zlib1g-dev liblzma-dev libzstd-dev libseccomp-dev xz-utils zstd bzip2 p7zip-full
    e2fsprogs util-linux time hyperfine python3 git strace
    clang-14 libclang-rt-14-dev
    man-db lintian
  )
fi

if [ "${OVAK_NO_INSTALL:-0}" = 1 ] && ! command -v dpkg-query >/dev/null; then
  exit 0
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "${OVAK_NO_INSTALL:-0}" = 1 ]; then
  echo "missing packages, not installed as OVAK_NO_INSTALL=1: ${missing[*]}" >&2
  exit 1
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
