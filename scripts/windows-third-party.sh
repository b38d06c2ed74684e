#!/usr/bin/env bash
# Builds the static libraries that the Windows engine and its tests link,
# with the build's own mingw-w64 toolchain, into OUTPUT/{include,lib}:
# liblzma, libzstd, libbz2 and libarchive from the Debian source packages
# pinned in VERSIONS (their .dsc checked against the pinned SHA-256, the
# rest by dpkg-source against the .dsc), and GoogleTest from the googletest
# package's sources. zlib is Debian's libz-mingw-w64-dev, linked as it is.
#
#   windows-third-party.sh TOOLCHAIN-FILE MINGW-PREFIX VERSIONS OUTPUT SOURCE-CACHE
#
# The sources are downloaded once into SOURCE-CACHE, which builds of both
# widths share. A build whose key (the pins, this script, the toolchain and
# the installed zlib and googletest) is the one in OUTPUT/built.txt does
# nothing else. Runs as many compilers as the calling make's -j allows.
set -euo pipefail
toolchain=$1 triplet=$2 versions=$3 out=$4 cache=$5
root=$(cd "$(dirname "$0")/.." && pwd)

# The calling make's -jN; its job server is not passed on to a script.
jobs=1
if [[ " ${MAKEFLAGS:-}" =~ [[:space:]]-j([0-9]+) ]]; then
  jobs=${BASH_REMATCH[1]}
elif [[ "${CMAKE_BUILD_PARALLEL_LEVEL:-}" =~ ^[0-9]+$ ]]; then
  jobs=$CMAKE_BUILD_PARALLEL_LEVEL
fi
unset MAKEFLAGS MFLAGS MAKELEVEL

bash "$root/scripts/install-deps.sh" libz-mingw-w64-dev googletest dpkg-dev

mapfile -t pins < <(grep -v '^[[:space:]]*\(#\|$\)' "$versions")
installed() { dpkg-query -W -f='${Version}' "$1"; }
key=$(
  printf '%s\n' "${pins[@]}" "$triplet" "zlib $(installed libz-mingw-w64-dev)" \
    "googletest $(installed googletest)"
  cat "$0" "$root/scripts/debian-source.sh" "$toolchain" "$root/cmake/mingw-w64-common.cmake" \
    "$root/cmake/windows_gtest/gtest/internal/custom/gtest-port.h"
)
# built.txt is also the build's stamp: a build that finds its key there only
# makes it newer.
if [ -f "$out/built.txt" ] && [ "$(cat "$out/built.txt")" = "$key" ]; then
  touch "$out/built.txt"
  exit 0
fi

# shellcheck source=scripts/debian-source.sh
source "$root/scripts/debian-source.sh"

rm -rf "$out"
mkdir -p "$out/src" "$out/build" "$out/include" "$out/lib" "$cache"
(
  # Builds of the two widths may fetch at once.
  flock 9
  for pin in "${pins[@]}"; do
    read -r package version sha256 <<<"$pin"
    fetch_source "$package" "$version" "$sha256" "$cache" "$out/src/$package"
  done
) 9>"$cache/.lock"

# A CMake project SOURCE configured in BUILD to install into the output.
cmake_build() {
  local source=$1 build=$out/build/$2
  shift 2
  cmake -S "$source" -B "$build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_SHARED_LIBS=OFF "$@" \
    >"$build.log" 2>&1 || { cat "$build.log" >&2; return 1; }
}
run_logged() {
  local log=$1
  shift
  "$@" >>"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

zlib=(-DZLIB_INCLUDE_DIR="/usr/$triplet/include" -DZLIB_LIBRARY="/usr/$triplet/lib/libz.a")

# Without the command-line programs (getopt_long taken as missing).
cmake_build "$out/src/xz-utils" xz -DHAVE_GETOPT_LONG=OFF
run_logged "$out/build/xz.log" cmake --build "$out/build/xz" -j "$jobs" --target install

cmake_build "$out/src/libzstd/build/cmake" zstd -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON \
  -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=ON
run_logged "$out/build/zstd.log" cmake --build "$out/build/zstd" -j "$jobs" --target install

# bzip2 has only a Makefile for its programs: the library is these files.
# BZ_EXPORT declares its functions as functions (bzlib.h would make them
# pointers to fill from a DLL); users of bzlib.h define it too.
mkdir "$out/build/bzip2"
(cd "$out/build/bzip2" && "$triplet-gcc" -O2 -DBZ_EXPORT -w -c "$out"/src/bzip2/{blocksort,huffman,crctable,randtable,compress,decompress,bzlib}.c)
"$triplet-ar" rcs "$out/lib/libbz2.a" "$out"/build/bzip2/*.o
cp "$out/src/bzip2/bzlib.h" "$out/include/"

# Only the static library, over the four compressors and the system's CNG
# for zip encryption and digests; the tools, tests, OpenSSL, Nettle,
# mbed TLS, libxml2, expat, lz4, lzo, libb2 and iconv are off (names are
# converted by the system's own functions on Windows).
# The one check that would run a Windows program asks whether zlib was
# built with ZLIB_WINAPI; Debian's is not. The check for CNG looks for
# "Bcrypt.h", which mingw-w64 spells bcrypt.h (as the sources include it):
# a header of that name includes the real one. No regular expressions: only
# the tools' name substitution uses them. The check for liblzma's threaded
# encoder compiles without liblzma's include folder and so always fails;
# the pinned liblzma (5.4) has it.
mkdir -p "$out/build/cng"
echo '#include <bcrypt.h>' >"$out/build/cng/Bcrypt.h"
cmake_build "$out/src/libarchive" libarchive "${zlib[@]}" \
  -DZLIB_WINAPI_EXITCODE=1 -DZLIB_WINAPI_EXITCODE__TRYRUN_OUTPUT= -DPOSIX_REGEX_LIB=NONE \
  -DCMAKE_C_FLAGS="-DBZ_EXPORT -I$out/build/cng" -DHAVE_LZMA_STREAM_ENCODER_MT=1 \
  -DLIBLZMA_INCLUDE_DIR="$out/include" -DLIBLZMA_LIBRARY="$out/lib/liblzma.a" \
  -DZSTD_INCLUDE_DIR="$out/include" -DZSTD_LIBRARY="$out/lib/libzstd.a" \
  -DBZIP2_INCLUDE_DIR="$out/include" -DBZIP2_LIBRARY_RELEASE="$out/lib/libbz2.a" \
  -DENABLE_ZLIB=ON -DENABLE_LZMA=ON -DENABLE_ZSTD=ON -DENABLE_BZip2=ON -DENABLE_CNG=ON \
  -DENABLE_OPENSSL=OFF -DENABLE_NETTLE=OFF -DENABLE_MBEDTLS=OFF -DENABLE_LIBXML2=OFF \
  -DENABLE_EXPAT=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_LIBB2=OFF \
  -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF -DENABLE_ICONV=OFF -DENABLE_ACL=OFF \
  -DENABLE_XATTR=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF \
  -DENABLE_WERROR=OFF -DENABLE_INSTALL=OFF
run_logged "$out/build/libarchive.log" cmake --build "$out/build/libarchive" -j "$jobs" \
  --target archive_static
cp "$out/build/libarchive/libarchive/libarchive_static.a" "$out/lib/libarchive.a"
cp "$out/src/libarchive/libarchive/archive.h" "$out/src/libarchive/libarchive/archive_entry.h" \
  "$out/include/"

# GoogleTest without pthreads, with our port header for the win32 thread
# model (cmake/windows_gtest), which its users see in place of the empty one.
port=$root/cmake/windows_gtest
cmake_build /usr/src/googletest googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
  -Dgtest_disable_pthreads=ON -DCMAKE_CXX_FLAGS="-iquote $port"
run_logged "$out/build/googletest.log" cmake --build "$out/build/googletest" -j "$jobs" \
  --target install
cp "$port/gtest/internal/custom/gtest-port.h" "$out/include/gtest/internal/custom/"

printf '%s\n' "$key" >"$out/built.txt"
