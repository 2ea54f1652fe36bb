#!/usr/bin/env bash
# Rebuilds the app's images and sound from make_resources.cpp. The outputs are committed; run this
# only after changing the drawing code.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O1 -fPIC "$here/make_resources.cpp" -o "$tmp/make_resources" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/make_resources" "$here/.."
