#!/usr/bin/env bash
# The first command on a fresh machine: installs only what the build needs,
# builds ovak and our DEPAK.DLL without the tests (build-demo/), then packs a
# sample folder through ovak, lists, extracts and checks the archive, showing
# each work file and exit status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh cmake g++ make pkg-config libarchive-dev zlib1g-dev liblzma-dev \
  libzstd-dev
bash scripts/build.sh build-demo -DOVAK_TESTS=OFF
ovak=$PWD/build-demo/ovak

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

show_work_file() {
  echo "--- work.txt"
  cat work.txt
  echo
}

run fDePak work.txt a sample.zip sample
show_work_file
run DePak work.txt l sample.zip
show_work_file
run DePak work.txt x sample.zip -o out
show_work_file
run DePakCheckArchive work.txt sample.zip 1
echo "--- $XDG_CONFIG_HOME/ARCHIVER.INI (RetCode of the prefixed run)"
cat "$XDG_CONFIG_HOME/ARCHIVER.INI"
echo "demo folder: $demo"
