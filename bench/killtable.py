#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The kill table: runs killed right after each step that changes the disk,
then the same command again, then --undo until no run is left, tallied per
case. A test build that kills itself (tests/KillSeam.cpp, built as
snapstamp_kill and snapstamp_kill_bare_fs) does the killing.

    bench/killtable.py BUILD_DIR [PARENT ...]

BUILD_DIR holds app/snapstamp and tests/snapstamp_kill*; each PARENT (the
temporary folder by default) is a folder of the file system to walk on,
such as a mounted exFAT image. Cases that move onto another file system
use /dev/shm, or from /dev/shm the temporary folder.
"""
import os
import struct
import subprocess
import sys
import tempfile

SHOTS = {  # photo -> companions; each photo has a date of its own
    "p1.jpg": ["p1.xmp", "p1.jpg.xmp"],
    "p2.jpg": [],
    "p3.jpg": ["p3.xmp"],
}
DATES = {"p1.jpg": "2001:10:05 12:34:56", "p2.jpg": "2002:02:02 02:02:02", "p3.jpg": "2003:03:03 03:03:03"}
CASES = [  # label, arguments, copy, other device, bare file system
    ("rename in place", ["*.jpg"], False, False, False),
    ("copy in place", ["/c", "*.jpg"], True, False, False),
    ("move into dated folders", ["--into=out/%Y", "*.jpg"], False, False, False),
    ("move onto another device", ["--into=@OTHER/%Y", "*.jpg"], False, True, False),
    ("copy onto another device", ["/c", "--into=@OTHER/%Y", "*.jpg"], True, True, False),
    ("rename, bare file system", ["*.jpg"], False, False, True),
    ("copy, bare file system", ["/c", "*.jpg"], True, False, True),
    ("move, bare file system", ["--into=out/%Y", "*.jpg"], False, False, True),
]


def jpeg(date):
    tiff = b"MM\x00\x2a\x00\x00\x00\x08" + struct.pack(">H", 1) + struct.pack(">HHII", 0x132, 2, 20, 26)
    tiff += b"\x00\x00\x00\x00" + date.encode() + b"\x00"
    app1 = b"Exif\x00\x00" + tiff
    return b"\xff\xd8\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + b"\xff\xd9"


def build(tree):
    files = {}
    for photo, companions in SHOTS.items():
        files[photo] = jpeg(DATES[photo])
        for c in companions:
            files[c] = ("<" + c + "/>").encode()
    files["notes.txt"] = b"not a photo"
    for name, data in files.items():
        with open(os.path.join(tree, name), "wb") as f:
            f.write(data)
    return files


def snapshot(roots):
    """Every entry below the roots: files with their bytes, folders as None."""
    out = {}
    for tag, root in roots:
        if not root:
            continue
        for d, dirs, names in os.walk(root):
            rel = os.path.relpath(d, root)
            for n in dirs:
                out[f"{tag}/{os.path.normpath(os.path.join(rel, n))}/"] = None
            for n in names:
                with open(os.path.join(d, n), "rb") as f:
                    out[f"{tag}/{os.path.normpath(os.path.join(rel, n))}"] = f.read()
    return out


def run(exe, args, cwd, env, kill_after=None):
    e = dict(env)
    if kill_after is not None:
        e["SNAPSTAMP_KILL_AFTER"] = str(kill_after)
    p = subprocess.run([exe] + args, cwd=cwd, env=e, capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode(errors="replace")


def stem(name):
    base = name.rsplit("/", 1)[-1]
    return name.rsplit("/", 1)[0] + "/" + base.split(".")[0]


def split_shots(snap, files):
    split = 0
    for photo, companions in SHOTS.items():
        at = {stem(n) for n, b in snap.items() if b == files[photo]}
        for c in companions:
            if any(stem(n) not in at for n, b in snap.items() if b == files[c]):
                split += 1
                break
    return split


def tally(row, snap, expected, files, copy):
    counts = {}
    for b in snap.values():
        counts[b] = counts.get(b, 0) + 1
    row["lost"] += sum(1 for b in files.values() if b not in counts)
    once = 2 if copy else 1
    row["duplicates"] += sum(1 for n, b in files.items() if n != "notes.txt" and counts.get(b, 0) > once)
    row["split"] += split_shots(snap, files)
    row["temp"] += sum(1 for n in snap if n.rsplit("/", 1)[-1].startswith(".snapstamp-"))
    return snap == expected


def undo_all(exe, cwd, env):
    for _ in range(5):
        status, out = run(exe, ["--undo"], cwd, env)
        if "no finished run" in out:
            return
        if status != 0:
            return


def other_device(parent):
    """A folder on another file system than parent: /dev/shm, or the temporary folder."""
    for d in ("/dev/shm", tempfile.gettempdir()):
        try:
            if os.stat(d).st_dev != os.stat(parent).st_dev:
                return d
        except OSError:
            pass
    return None


def walk(build_dir, case, parent):
    label, args, copy, other, bare = case
    exe = os.path.join(build_dir, "app", "snapstamp")
    kill = os.path.join(build_dir, "tests", "snapstamp_kill_bare_fs" if bare else "snapstamp_kill")
    row = dict(case=label, runs=0, killed=0, clean=0, lost=0, duplicates=0, split=0, temp=0, undo=0)
    shm = other_device(parent)
    if other and not shm:
        return None
    expected = None
    for n in range(0, 400):
        with tempfile.TemporaryDirectory(dir=parent) as tree, tempfile.TemporaryDirectory() as state, \
                tempfile.TemporaryDirectory(dir=shm if other else None) as elsewhere:
            env = dict(os.environ, XDG_STATE_HOME=state, LOCALAPPDATA=state)
            files = build(tree)
            before = snapshot([("t", tree), ("o", elsewhere if other else None)])
            a = [x.replace("@OTHER", elsewhere) for x in args]
            if n == 0:  # the uninterrupted run
                run(exe, a, tree, env)
                expected = snapshot([("t", tree), ("o", elsewhere if other else None)])
                continue
            row["runs"] += 1
            status, _ = run(kill, a, tree, env, kill_after=n)
            if status != -9:
                return row
            row["killed"] += 1
            run(exe, a, tree, env)
            whole = tally(row, snapshot([("t", tree), ("o", elsewhere if other else None)]), expected, files, copy)
            undo_all(exe, tree, env)
            exact = snapshot([("t", tree), ("o", elsewhere if other else None)]) == before
            row["undo"] += 0 if exact else 1
            row["clean"] += 1 if whole and exact else 0
    return row


def main():
    build_dir = os.path.abspath(sys.argv[1])
    parents = sys.argv[2:] or [tempfile.gettempdir()]
    print("| where | case | runs | killed | clean | lost | duplicates | split shots | temp files left | undo not exact |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for parent in parents:
        for case in CASES:
            row = walk(build_dir, case, parent)
            if row is None:
                continue
            print(f"| {parent} | {row['case']} | {row['runs']} | {row['killed']} | {row['clean']} | {row['lost']} | "
                  f"{row['duplicates']} | {row['split']} | {row['temp']} | {row['undo']} |", flush=True)


if __name__ == "__main__":
    main()
