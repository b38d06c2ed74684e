#!/usr/bin/env bash
# The whole road on a fresh machine: installs what the build needs, builds
# ovak and our DEPAK.DLL, then packs a sample folder through ovak and lists
# the archive, showing each work file and exit status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
ovak=$PWD/build/ovak

demo=$(mktemp -d /tmp/ovak-demo-XXXXXX)
export XDG_CONFIG_HOME=$demo/config
mkdir -p "$demo/sample/docs"
printf 'hello from ovak\n' >"$demo/sample/hello.txt"
seq 1 2000 >"$demo/sample/docs/numbers.txt"
cd "$demo"

run() {
  echo "\$ ovak $*"
  set +e
  "$ovak" "$@"
  status=$?
  set -e
  echo "exit status: $status"
}

run fDePak work.txt a sample.zip sample
echo "--- work.txt"; cat work.txt; echo
run DePak work.txt l sample.zip
echo "--- work.txt"; cat work.txt; echo
run DePakCheckArchive work.txt sample.zip 1
echo "--- $XDG_CONFIG_HOME/ARCHIVER.INI (RetCode of the prefixed run)"
cat "$XDG_CONFIG_HOME/ARCHIVER.INI"
echo "demo folder: $demo"
