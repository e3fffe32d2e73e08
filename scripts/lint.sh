#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the C++ sources: their layout against .clang-format, and the
# clang-tidy checks listed in .clang-tidy over every source the dev build
# compiles (headers of the project included). Exits non-zero on any finding.
#   scripts/lint.sh           both checks
#   scripts/lint.sh --format  the layout only (fast)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh lint

mapfile -t sources < <(find app exif fuzz rtl tests -name '*.cpp' -o -name '*.h' | sort)
echo "lint: clang-format over ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"
[ "${1:-}" = --format ] && exit 0

cmake --preset dev >/dev/null
# Generated files such as a version header must exist before clang-tidy reads.
cmake --build --preset dev >/dev/null
mapfile -t units < <(python3 -c '
import json, os, sys
root = os.getcwd() + "/"
seen = set()
for e in json.load(open("build/dev/compile_commands.json")):
    f = os.path.normpath(os.path.join(e["directory"], e["file"]))
    if f.startswith(root) and "/build/" not in f[len(root) - 1:] and f not in seen:
        seen.add(f)
        print(f)
')
echo "lint: clang-tidy over ${#units[@]} translation units"
# The dev preset compiles with g++; clang-tidy must not trip on its warning flags.
printf '%s\n' "${units[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p build/dev --quiet --extra-arg=-Wno-unknown-warning-option
echo "lint: clean"
