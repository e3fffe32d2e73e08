#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times snapstamp against a floor program (the least per-photo work) and
# against independent tools on a corpus built from samples/, side by side in
# one hyperfine run per task; prints medians as ratios, system calls per
# file, peak memory and start-up time. Run as root, it times the listing and
# renaming again with the page cache emptied before every run (cold).
#
# usage: bench/run.sh [COUNT]   (default 5000 files; BENCH_EXIFTOOL=1 adds exiftool;
#                                RUNS and COLD_RUNS set the runs per command;
#        BASELINE=path/to/another/snapstamp times that build beside this one,
#        as "snapstamp (before)", in the listing and rename runs, warm and cold;
#        NAS_COUNT (default 1000), NAS_DELAY (ms, default 2) and NAS_RUNS
#        (default 3) shape the runs on the network share stand-in; NAS_ONLY=1
#        runs those alone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-5000}
runs=${RUNS:-10}
cold_runs=${COLD_RUNS:-5}
work="$root/bench/work"
exe="$root/build/release/app/snapstamp"
floor="$work/floor"

command -v hyperfine >/dev/null || { echo "hyperfine is needed (Debian: hyperfine)"; exit 1; }
cmake --preset release >/dev/null
cmake --build --preset release --target snapstamp >/dev/null

rm -rf "$work"
mkdir -p "$work"
cc -O2 -pthread -o "$floor" "$root/bench/floor.c"
python3 "$root/bench/make_corpus.py" "$root/samples" "$work/corpus" "$count"
python3 "$root/bench/make_corpus.py" "$root/samples" "$work/shared" "$count" --share 250
reset="rm -rf '$work/run' && cp -r '$work/corpus' '$work/run'"
reset_shared="rm -rf '$work/run' && cp -r '$work/shared' '$work/run'"
# The runs keep their journals here, not in the home; the folder keeps 50.
export XDG_STATE_HOME="$work/state"

have() { command -v "$1" >/dev/null; }
drop="sync && echo 3 > /proc/sys/vm/drop_caches"
before=${BASELINE:-}
[ -z "$before" ] || [ -x "$before" ] || { echo "BASELINE is not a program: $before"; exit 1; }
bench() { # json-name hyperfine-args...
  local json=$1
  shift
  hyperfine --style basic --export-json "$work/$json.json" "$@" >"$work/$json.log" 2>&1 ||
    { cat "$work/$json.log"; exit 1; }
}
# Appends snapstamp's rows for a run in DIR with OPTIONS before the mask to
# the array named ARRAY: the mask quoted, which snapstamp matches; the mask
# unquoted, which the shell expands into a list of names, as most users call
# it on Linux; and the BASELINE build with the quoted mask.
snapstamp_rows() { # ARRAY DIR [OPTIONS]
  local -n rows=$1
  local in="cd '$2' &&" options=${3:-}
  rows+=(-n snapstamp "$in '$exe' $options '*.jpg' >/dev/null"
    -n "snapstamp, names from the shell" "$in '$exe' $options *.jpg >/dev/null")
  [ -z "$before" ] || rows+=(-n "snapstamp (before)" "$in '$before' $options '*.jpg' >/dev/null")
}
# The peers, each in the folder it works on.
jhead_list="cd '$work/corpus' && jhead *.jpg >/dev/null 2>&1 || true"
exiv2_list="cd '$work/corpus' && exiv2 -pa -- *.jpg >/dev/null 2>&1 || true"
jhead_rename="cd '$work/run' && jhead -q -n'%Y-%m-%d %H-%M-%S' *.jpg >/dev/null 2>&1 || true"
exiv2_rename="cd '$work/run' && exiv2 -q -r '%Y-%m-%d %H-%M-%S' rename -- *.jpg >/dev/null 2>&1 || true"

if [ -z "${NAS_ONLY:-}" ]; then
# Listing every tag of every file.
list=()
snapstamp_rows list "$work/corpus" /i
list+=(-n "floor read" "'$floor' read '$work/corpus'")
have exiv2 && list+=(-n "exiv2 -pa" "$exiv2_list")
# exiftool takes about a minute per run on 5000 files: only on request.
[ -n "${BENCH_EXIFTOOL:-}" ] && have exiftool &&
  list+=(-n "exiftool" "cd '$work/corpus' && exiftool -q -a -s -- *.jpg >/dev/null 2>&1 || true")
bench list --runs "$runs" --warmup 1 "${list[@]}"

# Renaming every file after its own date.
ren=()
snapstamp_rows ren "$work/run"
# The journal's cost: the same run without it, side by side.
ren+=(-n "snapstamp --no-journal" "cd '$work/run' && '$exe' --no-journal '*.jpg' >/dev/null")
ren+=(-n "floor rename" "'$floor' rename '$work/run'")
have jhead && ren+=(-n "jhead -n" "$jhead_rename")
have exiv2 && ren+=(-n "exiv2 rename" "$exiv2_rename")
[ -n "${BENCH_EXIFTOOL:-}" ] && have exiftool &&
  ren+=(-n "exiftool" "cd '$work/run' && exiftool -q '-FileName<DateTime' -d '%Y-%m-%d %H-%M-%S%%-c.%%e' . >/dev/null 2>&1 || true")
bench rename --runs "$runs" --prepare "$reset" "${ren[@]}"

# A rename with standard error on a terminal (under script), with its
# status line and without: the progress must cost the run nothing to speak of.
if have script; then
  bench progress --runs "$runs" --prepare "$reset" \
    -n snapstamp "cd '$work/run' && script -q -c \"'$exe' '*.jpg'\" /dev/null >/dev/null" \
    -n "snapstamp --no-progress" \
    "cd '$work/run' && script -q -c \"'$exe' --no-progress '*.jpg'\" /dev/null >/dev/null"
else
  echo "progress rows skipped: script (util-linux) is missing"
fi

# Renaming when 250 files share each date: the counter does the work.
bench collide --runs "$runs" --prepare "$reset_shared" \
  -n snapstamp "cd '$work/run' && '$exe' '*.jpg' >/dev/null" \
  -n "floor rename" "'$floor' rename '$work/run'"

# Copying every file: each copy is on disk before it gets its name; "cp -r"
# copies the whole folder with no per-file work and no flush.
bench copy --runs "$runs" --prepare "$reset" \
  -n snapstamp "cd '$work/run' && '$exe' /c '*.jpg' >/dev/null" \
  -n "cp -r" "cp -r '$work/run' '$work/run-copy' && rm -rf '$work/run-copy'"

# Copies made durable: 500 small photos, and 20 files of 25 MB. snapstamp
# flushes a batch of copies with one flush before it names them; "cp -a"
# then one "sync" is the least a tool can do for the same guarantee.
python3 "$root/bench/make_corpus.py" "$root/samples" "$work/copy_small" 500
mkdir -p "$work/copy_large"
python3 -c "import os, sys
head = open(sys.argv[1], 'rb').read()
for i in range(20):
    open(os.path.join(sys.argv[2], 'IMG_%05d.jpg' % i), 'wb').write(head + os.urandom(25 * 2**20 - len(head)))" \
  "$root/samples/Canon_40D.jpg" "$work/copy_large"
for set in copy_small copy_large; do
  copy_reset="rm -rf '$work/crun' '$work/ccp' && cp -r '$work/$set' '$work/crun' && sync"
  rows=(-n snapstamp "cd '$work/crun' && '$exe' /c '*.jpg' >/dev/null")
  [ -z "$before" ] || rows+=(-n "snapstamp (before)" "cd '$work/crun' && '$before' /c '*.jpg' >/dev/null")
  rows+=(-n "cp -a + sync" "cp -a '$work/crun' '$work/ccp' && sync")
  bench "$set" --runs "$runs" --prepare "$copy_reset" "${rows[@]}"
done
rm -rf "$work/crun" "$work/ccp" "$work/copy_large"

# A one-file run against the cheapest process there is.
one="$work/corpus/IMG_00000.jpg"
bench startup -N --warmup 20 --runs 300 -n snapstamp "'$exe' /i '$one'" -n /bin/true "/bin/true"

# System calls per file of a listing run (the corpus is in the cache).
if have strace; then
  (cd "$work/corpus" && strace -f -c -o "$work/strace.txt" "$exe" /i '*.jpg' >/dev/null)
  # The total line: % time, seconds, usecs/call, calls, [errors,] "total".
  calls=$(awk '$NF == "total" {print $4}' "$work/strace.txt")
  echo "system calls, /i mask run: $calls for $count files = $(python3 -c "print(round($calls / $count, 2))") per file"
fi

# Peak memory of a listing run over 500 and 50,000 files.
if [ -x /usr/bin/time ]; then
  for n in 500 50000; do
    python3 "$root/bench/make_corpus.py" "$root/samples" "$work/mem$n" "$n"
    kb=$(cd "$work/mem$n" && /usr/bin/time -f %M "$exe" /i '*.jpg' 2>&1 >/dev/null)
    echo "peak memory, /i mask run over $n files: $kb KiB"
    rm -rf "$work/mem$n"
  done
fi

# Cold: every run starts with an empty page cache, as on a disk that was not
# read lately. The parallel floor reads the same headers from 16 threads:
# what the storage gives with many requests in flight.
if [ "$(id -u)" = 0 ] && sh -c "$drop" 2>/dev/null; then
  cold=()
  snapstamp_rows cold "$work/corpus" /i
  cold+=(-n "floor read" "'$floor' read '$work/corpus'"
    -n "floor parallel" "'$floor' parallel '$work/corpus'")
  have jhead && cold+=(-n jhead "$jhead_list")
  have exiv2 && cold+=(-n "exiv2 -pa" "$exiv2_list")
  bench list_cold --runs "$cold_runs" --prepare "$drop" "${cold[@]}"

  cold=()
  snapstamp_rows cold "$work/run"
  cold+=(-n "floor rename" "'$floor' rename '$work/run'"
    -n "floor parallel" "'$floor' parallel '$work/run'")
  have jhead && cold+=(-n "jhead -n" "$jhead_rename")
  have exiv2 && cold+=(-n "exiv2 rename" "$exiv2_rename")
  bench rename_cold --runs "$cold_runs" --prepare "$reset && $drop" "${cold[@]}"

  # The same measures with the read-ahead at work.
  if have strace; then
    sh -c "$drop"
    (cd "$work/corpus" && strace -f -c -o "$work/strace.txt" "$exe" /i '*.jpg' >/dev/null)
    calls=$(awk '$NF == "total" {print $4}' "$work/strace.txt")
    echo "system calls, /i mask run, cold: $calls for $count files = $(python3 -c "print(round($calls / $count, 2))") per file"
  fi
  if [ -x /usr/bin/time ]; then
    python3 "$root/bench/make_corpus.py" "$root/samples" "$work/mem" 50000
    sh -c "$drop"
    kb=$(cd "$work/mem" && /usr/bin/time -f %M "$exe" /i '*.jpg' 2>&1 >/dev/null)
    echo "peak memory, /i mask run over 50000 files, cold: $kb KiB"
    rm -rf "$work/mem"
  fi
else
  echo "cold runs skipped: emptying the page cache needs root (writing /proc/sys/vm/drop_caches)"
fi
fi # NAS_ONLY

# A network share: bench/nas.py serves NAS_COUNT photos through FUSE and
# waits NAS_DELAY ms in every request that would cross the network, with no
# kernel cache kept from one open to the next; the page cache is emptied
# before every run. Each command is also run once alone to count its
# requests by kind and the most in flight (bench/nas.py writes them).
nas_counts() { # TABLE PREPARE ARRAY: each command of ARRAY (hyperfine's -n NAME CMD) once
  local -n rows=$3
  local i
  echo "\"$1\": {"
  for ((i = 0; i < ${#rows[@]}; i += 3)); do
    sh -c "$2" && kill -USR1 "$pid" && sleep 0.3
    sh -c "${rows[i + 2]}" && kill -USR1 "$pid" && sleep 0.3
    printf '"%s": %s,\n' "${rows[i + 1]}" "$(cat "$counts")"
  done
  echo '"": {}},'
}
nas_rows() {
  local nas_count=${NAS_COUNT:-1000} nas_delay=${NAS_DELAY:-2} nas_runs=${NAS_RUNS:-3}
  local src="$work/nas-src" mnt="$work/nas"
  counts="$work/nas-counts.json"
  python3 "$root/bench/make_corpus.py" "$root/samples" "$work/nas-corpus" "$nas_count"
  mkdir -p "$src" "$mnt"
  cp -r "$work/nas-corpus" "$src/list"
  /usr/bin/python3 "$root/bench/nas.py" "$src" "$mnt" "$counts" "$(python3 -c "print($nas_delay / 1000)")" &
  pid=$!
  for _ in $(seq 50); do mountpoint -q "$mnt" && break; sleep 0.1; done
  mountpoint -q "$mnt" || { echo "NAS rows skipped: the stand-in did not mount"; return; }
  local nas_reset="rm -rf '$src/run' && cp -r '$work/nas-corpus' '$src/run' && $drop"
  local list=(-n snapstamp "cd '$mnt/list' && '$exe' /i '*.jpg' >/dev/null")
  [ -z "$before" ] || list+=(-n "snapstamp (before)" "cd '$mnt/list' && '$before' /i '*.jpg' >/dev/null")
  list+=(-n "floor parallel" "'$floor' parallel '$mnt/list'" -n "floor read" "'$floor' read '$mnt/list'")
  have jhead && list+=(-n jhead "cd '$mnt/list' && jhead *.jpg >/dev/null 2>&1 || true")
  local ren=(-n snapstamp "cd '$mnt/run' && '$exe' '*.jpg' >/dev/null")
  [ -z "$before" ] || ren+=(-n "snapstamp (before)" "cd '$mnt/run' && '$before' '*.jpg' >/dev/null")
  ren+=(-n "floor rename" "'$floor' rename '$mnt/run'"
    -n "floor parallel rename" "'$floor' parallel-rename '$mnt/run'")
  have jhead && ren+=(-n "jhead -n" "cd '$mnt/run' && jhead -q -n'%Y-%m-%d %H-%M-%S' *.jpg >/dev/null 2>&1 || true")
  bench nas_list --runs "$nas_runs" --prepare "$drop" "${list[@]}"
  bench nas_rename --runs "$nas_runs" --prepare "$nas_reset" "${ren[@]}"
  # Requests of one run of each command: nas_counts.json, by table and command.
  local out="$work/nas_counts.json"
  echo "{" >"$out"
  nas_counts nas_list "$drop" list >>"$out"
  nas_counts nas_rename "$nas_reset" ren >>"$out"
  echo "\"files\": $nas_count}" >>"$out"
  fusermount3 -u "$mnt"
  wait "$pid" || true
}
if [ "$(id -u)" != 0 ] || [ ! -e /dev/fuse ]; then
  echo "NAS rows skipped: mounting the FUSE stand-in and emptying the page cache need root and /dev/fuse"
elif ! /usr/bin/python3 -c "import pyfuse3" 2>/dev/null || ! have fusermount3; then
  echo "NAS rows skipped: the stand-in needs pyfuse3 and fusermount3 (Debian: python3-pyfuse3, fuse3)"
else
  nas_rows
fi

python3 "$root/bench/report.py" "$count" "$work"
