#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building snapstamp needs (scripts/install-deps.sh build),
# builds the program alone with its progress shown, and shows it at work on a
# temporary copy of samples/: the tags of one photo, a preview, every photo
# renamed after its capture time (-o) in one mask run, and a second run that
# changes nothing. samples/ itself is never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh build
echo "== building snapstamp (release preset)"
cmake --preset release >/dev/null
cmake --build --preset release --target snapstamp
exe="$root/build/release/app/snapstamp"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/samples/*.jpg "$work"/
cd "$work"
echo "== in a temporary copy of samples/"
echo "\$ snapstamp /i Canon_40D.jpg"
"$exe" /i Canon_40D.jpg
echo "\$ snapstamp -n -o \"*.jpg\""
"$exe" -n -o "*.jpg"
echo "\$ snapstamp -o \"*.jpg\""
"$exe" -o "*.jpg"
echo "\$ snapstamp -o \"*.jpg\"    # again: nothing changes"
"$exe" -o "*.jpg"
echo "\$ ls"
ls
