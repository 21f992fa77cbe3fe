#!/usr/bin/env bash
# Rebuilds resources/*.png from draw_artwork.cpp.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../resources}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O1 "$here/draw_artwork.cpp" $(pkg-config --cflags --libs cairo) -o "$tmp/draw_artwork"
"$tmp/draw_artwork" "$out"
