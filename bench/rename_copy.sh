#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times a warm rename and a warm copy of COUNT photos (default 5000) by two
# builds of snapstamp, each keeping its journals in a state folder of its
# own, and prints the ratio of their medians.
#
# usage: bench/rename_copy.sh NEW BEFORE [COUNT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
new=$(realpath "$1")
old=$(realpath "$2")
count=${3:-5000}
work="$root/bench/work/rename_copy"
command -v hyperfine >/dev/null || { echo "hyperfine is needed (Debian: hyperfine)"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
python3 "$root/bench/make_corpus.py" "$root/samples" "$work/corpus" "$count"
mkdir -m 700 "$work/state-new" "$work/state-old"
reset="rm -rf '$work/run' && cp -r '$work/corpus' '$work/run'"
for task in rename copy; do
  options=$([ $task = copy ] && echo -c || true)
  rows=()
  for side in after before; do
    exe=$([ $side = after ] && echo "$new" || echo "$old")
    state=$([ $side = after ] && echo state-new || echo state-old)
    rows+=(-n "$task ($side)" "cd '$work/run' && XDG_STATE_HOME='$work/$state' '$exe' $options '*.jpg' >/dev/null")
  done
  hyperfine --style basic --runs "${RUNS:-15}" --warmup 2 --prepare "$reset" "${rows[@]}" \
    --export-json "$work/$task.json" >/dev/null
done
python3 - "$work" <<'PY'
import json, sys
for task in ("rename", "copy"):
    r = {x["command"]: x["median"] for x in json.load(open(f"{sys.argv[1]}/{task}.json"))["results"]}
    a, b = r[f"{task} (after)"], r[f"{task} (before)"]
    print(f"{task}: after {a * 1000:.1f} ms, before {b * 1000:.1f} ms, ratio {a / b:.3f}")
PY
