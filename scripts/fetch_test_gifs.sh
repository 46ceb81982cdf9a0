#!/usr/bin/env bash
# Fetches real GIF87a pictures for the picture loader's differential test and
# benchmark: downloads a few Debian packages that ship such pictures (the Tk
# demo images earth.gif, earthris.gif and mickey.gif among them), unpacks them
# and copies out every .gif file that starts with "GIF87a".  Nothing is
# installed and nothing fetched here is committed.
#
#   scripts/fetch_test_gifs.sh [DEST]     (default: .cache/test-gifs)
#
# The tests and the benchmark look for the pictures in .cache/test-gifs, or
# in the folder named by QUORVEL_TEST_GIFS.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:-$repo/.cache/test-gifs}
debs=$repo/.cache/debs
packages=(perl-tk docbook-xsl apache2-data)

mkdir -p "$dest" "$debs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

download() {
  (cd "$debs" && apt-get download -qq "$1" 2>/dev/null)
}

updated=no
for package in "${packages[@]}"; do
  if ! compgen -G "$debs/${package}_*.deb" >/dev/null; then
    if ! download "$package"; then
      if [ "$updated" = no ]; then
        if [ "$(id -u)" -eq 0 ]; then apt-get update -qq; else sudo apt-get update -qq; fi
        updated=yes
      fi
      download "$package"
    fi
  fi
  deb=$(compgen -G "$debs/${package}_*.deb" | head -n 1)
  dpkg-deb -x "$deb" "$work/$package"
  while IFS= read -r -d '' file; do
    if [ "$(head -c 6 "$file")" = GIF87a ]; then
      cp "$file" "$dest/$(basename "$file")"
    fi
  done < <(find "$work/$package" -type f -name '*.gif' -print0)
done

for needed in earth.gif earthris.gif mickey.gif; do
  if [ ! -f "$dest/$needed" ]; then
    echo "fetch_test_gifs: $needed not found in ${packages[*]}" >&2
    exit 1
  fi
done
echo "fetch_test_gifs: $(find "$dest" -name '*.gif' | wc -l) GIF87a pictures in $dest"
