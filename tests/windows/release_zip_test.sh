#!/usr/bin/env bash
# release_zip_test.sh ZIP ARCHITECTURE PREFIX
# A user's first run of a release zip: unpacked alone into C:\ovak of a fresh
# Wine prefix (ARCHITECTURE win64 or win32, made in PREFIX and removed at the
# end) with nothing else installed, its ovak.exe runs the main job in C:\work
# (pack a folder, list, test, extract) in three formats, and the extracted
# folder is byte for byte the one packed.
set -euo pipefail
zip=$1
export WINEPREFIX=$3 WINEARCH=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="

fail() {
  echo "release zip $zip: $*" >&2
  exit 1
}
[ -f "$zip" ] || fail "missing; cpack -G ZIP in the Windows build folder makes it"

rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap stop_wine EXIT
# Started with closed output, Wine's server holds no pipe of ctest's open.
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1 || fail "cannot make a Wine prefix"
drive=$WINEPREFIX/drive_c
[ ! -e "$drive/windows/system32/DEPAK.DLL" ] || fail "the fresh prefix already has a DEPAK.DLL"

# The zip holds one folder, and in it exactly the programs, the library, its engine and the texts.
unzip -q "$zip" -d "$drive/unpacked"
folders=("$drive"/unpacked/*)
if [ ${#folders[@]} -ne 1 ] || [ ! -d "${folders[0]}" ]; then
  fail "does not hold exactly one folder"
fi
expected="DEPAK.DLL DEPAK.DLL.txt README.txt WINDOWS.md depak-commands.txt depak-engine.dll depak.exe depak.txt ovak.exe ovak.txt"
held=$(cd "${folders[0]}" && LC_ALL=C ls | tr '\n' ' ')
[ "$held" = "$expected " ] || fail "holds '$held', not '$expected'"
mv "${folders[0]}" "$drive/ovak"
for text in README.txt ovak.txt; do
  grep -q $'\r$' "$drive/ovak/$text" || fail "$text has no CRLF line ends"
done

mkdir -p "$drive/work/tree/sub" "$drive/work/tree/empty"
cd "$drive/work"
printf 'first file\n' >tree/first.txt
head -c 300000 /dev/urandom >tree/sub/random.bin
: >tree/sub/empty.dat

# ovak.exe DePak C:\work\work.txt ARGS..., with the exit status checked against the one wanted.
run() {
  local want=$1 status=0
  shift
  wine 'C:\ovak\ovak.exe' DePak 'C:\work\work.txt' "$@" </dev/null >/dev/null 2>wine-errors.txt ||
    status=$?
  [ "$status" -eq "$want" ] ||
    fail "ovak.exe DePak work.txt $* gave $status, not $want: $(cat work.txt wine-errors.txt 2>/dev/null)"
}
for archive in job.zip job.tar.gz job.7z; do
  run 0 a "$archive" tree
  run 0 l "$archive"
  for name in tree/first.txt tree/sub/random.bin tree/sub/empty.dat tree/empty/; do
    # A line that ends with the name, with a CR after it or not.
    grep -qE "  $name"$'\r'"?\$" work.txt || fail "the listing of $archive lacks $name: $(cat work.txt)"
  done
  run 0 t "$archive"
  run 0 x "$archive" -o "out-$archive"
  diff -r tree "out-$archive/tree" >/dev/null || fail "$archive does not extract to the tree packed"
  # Without -y and with no settings of its own, the library keeps what is there (result 9).
  run 9 x "$archive" -o "out-$archive"
done
echo "release zip $zip: the main job ran in a fresh prefix"
