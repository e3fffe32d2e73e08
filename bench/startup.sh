#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One-file start-up: `snapstamp /i` on one sample photo against /bin/true,
# side by side in one hyperfine run, as medians and ratios.
# usage: bench/startup.sh [OTHER_SNAPSTAMP...]   (other builds to compare, e.g. an older one)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-1000}
exe="$root/build/release/app/snapstamp"
command -v hyperfine >/dev/null || { echo "hyperfine is needed (Debian: hyperfine)"; exit 1; }
cmake --preset release >/dev/null
cmake --build --preset release --target snapstamp >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/samples/Nikon_D70.jpg" "$work/one.jpg"
args=(-n snapstamp "'$exe' /i '$work/one.jpg'" -n /bin/true /bin/true)
for other in "$@"; do
  args+=(-n "$other" "'$other' /i '$work/one.jpg'")
done
hyperfine -N --style none --warmup 50 --runs "$runs" --export-json "$work/startup.json" "${args[@]}" \
  >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
python3 - "$work/startup.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
floor = next(r for r in results if r["command"] == "/bin/true")["median"]
print("| program | median (ms) | x /bin/true |")
print("|---|---:|---:|")
for r in results:
    print(f"| {r['command']} | {r['median'] * 1000:.2f} | {r['median'] / floor:.2f} |")
PY
