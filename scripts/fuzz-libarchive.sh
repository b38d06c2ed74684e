#!/usr/bin/env bash
# Builds the pinned libarchive (the Windows builds' pin, cmake/
# windows_third_party_versions.txt) from Debian's sources with clang, the
# fuzzer's coverage and AddressSanitizer, as a shared library in
# OUTPUT/{include,lib}, so that the archive fuzzer sees inside libarchive:
# coverage guides it through the readers' own code, and a bad read there is
# a crash. Over the system's compressors and libxml2 (for xar); no crypto.
#
#   fuzz-libarchive.sh OUTPUT SOURCE-CACHE
#
# A build whose key (the pin, this script, the compiler) is the one in
# OUTPUT/built.txt does nothing.
set -euo pipefail
out=$1 cache=$2
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/install-deps.sh" dpkg-dev libxml2-dev libbz2-dev liblz4-dev
pin=$(grep '^libarchive ' "$root/cmake/windows_third_party_versions.txt")
key=$(printf '%s\n' "$pin" "$(clang-14 --version | head -n 1)"; cat "$0" "$root/scripts/debian-source.sh")
if [ -f "$out/built.txt" ] && [ "$(cat "$out/built.txt")" = "$key" ]; then
  exit 0
fi

# shellcheck source=scripts/debian-source.sh
source "$root/scripts/debian-source.sh"
rm -rf "$out"
mkdir -p "$out/src" "$out/build" "$out/include" "$out/lib" "$cache"
read -r package version sha256 <<<"$pin"
(
  flock 9
  fetch_source "$package" "$version" "$sha256" "$cache" "$out/src/libarchive"
) 9>"$cache/.lock"

# Undefined behaviour is left out: libarchive's readers shift and convert in
# ways that the sanitizer reports without a fault behind them.
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address"
log=$out/build/libarchive.log
cmake -S "$out/src/libarchive" -B "$out/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address" \
  -DENABLE_ZLIB=ON -DENABLE_LZMA=ON -DENABLE_ZSTD=ON -DENABLE_BZip2=ON -DENABLE_LZ4=ON \
  -DENABLE_LIBXML2=ON -DENABLE_EXPAT=OFF -DENABLE_OPENSSL=OFF -DENABLE_NETTLE=OFF \
  -DENABLE_MBEDTLS=OFF -DENABLE_LZO=OFF -DENABLE_LIBB2=OFF -DENABLE_CNG=OFF \
  -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF \
  -DENABLE_TEST=OFF -DENABLE_WERROR=OFF -DENABLE_INSTALL=OFF >"$log" 2>&1 ||
  { cat "$log" >&2; exit 1; }
cmake --build "$out/build" -j "$(nproc)" --target archive >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
cp -P "$out"/build/libarchive/libarchive.so* "$out/lib/"
cp "$out/src/libarchive/libarchive/archive.h" "$out/src/libarchive/libarchive/archive_entry.h" \
  "$out/include/"
printf '%s\n' "$key" >"$out/built.txt"
