# Fetching a pinned Debian source package, for the scripts that build
# third-party libraries from Debian's sources (sourced, not run):
#   fetch_source PACKAGE VERSION SHA256 CACHE DESTINATION
# makes sure that CACHE holds PACKAGE at VERSION with the pinned .dsc
# (downloaded by apt-get source after a deb-src entry for the suites that the
# system's own list names), then unpacks it into DESTINATION with Debian's
# patches applied, every file checked against the .dsc (whose signature
# cannot be checked without Debian's keyring: the pin stands for it).

add_source_entries() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local list=/etc/apt/sources.list.d/debian.sources
  local ours=/etc/apt/sources.list.d/ovak-deb-src.sources
  local wanted
  wanted=$(grep -v '^#' "$list" | sed 's/^Types: deb$/Types: deb-src/')
  if [ ! -f "$ours" ] || [ "$(cat "$ours")" != "$wanted" ]; then
    printf '%s\n' "$wanted" | $sudo tee "$ours.tmp" >/dev/null
    $sudo mv "$ours.tmp" "$ours"
  fi
  $sudo apt-get update -qq
}

fetch_source() {
  local package=$1 version=$2 sha256=$3 cache=$4 destination=$5
  local dsc="$cache/${package}_${version#*:}.dsc"
  mkdir -p "$cache"
  if [ ! -f "$dsc" ] || ! echo "$sha256  $dsc" | sha256sum --quiet -c - 2>/dev/null; then
    if [ -z "${debian_sources_updated:-}" ]; then
      add_source_entries
      debian_sources_updated=1
    fi
    rm -f "$dsc"
    (cd "$cache" && apt-get source --download-only -qq -o APT::Sandbox::User="$(id -un)" \
      "$package=$version" >/dev/null)
    echo "$sha256  $dsc" | sha256sum --quiet -c - || {
      echo "$dsc does not have the pinned SHA-256" >&2
      rm -f "$dsc"
      return 1
    }
  fi
  rm -rf "$destination"
  dpkg-source --no-copy -x "$dsc" "$destination" >"$destination.log" 2>&1 ||
    { cat "$destination.log" >&2; return 1; }
}
