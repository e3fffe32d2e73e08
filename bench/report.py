#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints the hyperfine results of bench/run.sh as Markdown tables of medians
and ratios to snapstamp, then the warm and cold ratios side by side."""
import json
import os
import sys

TABLES = [
    ("list", "list all tags"),
    ("rename", "rename, every file its own date"),
    ("collide", "rename, 250 files per date"),
    ("progress", "rename on a terminal (under script), status line on and off"),
    ("copy", "copy every file"),
    ("copy_small", "copy 500 small photos, on disk before named"),
    ("copy_large", "copy 20 files of 25 MB, on disk before named"),
    ("startup", "one-file run"),
    ("list_cold", "list all tags, cold"),
    ("rename_cold", "rename, every file its own date, cold"),
    ("nas_list", "list all tags, network share stand-in"),
    ("nas_rename", "rename, every file its own date, network share stand-in"),
]

# task, warm table, cold table, the floor of each, the peer of the cold run
RATIOS = [
    ("list all tags", "list", "list_cold", "floor read", "floor parallel", "jhead"),
    ("rename, every file its own date", "rename", "rename_cold", "floor rename", "floor parallel", "jhead -n"),
]


def records(work: str, name: str) -> dict:
    path = os.path.join(work, name + ".json")
    if not os.path.exists(path):
        return {}
    return {r["command"]: r for r in json.load(open(path))["results"]}


def medians(work: str, name: str) -> dict:
    return {command: r["median"] for command, r in records(work, name).items()}


def table(title: str, results: dict) -> None:
    base = results["snapstamp"]["median"]
    print(f"| {title} | median (ms) | x snapstamp | snapstamp x | CPU, user + system (ms) |")
    print("|---|---:|---:|---:|---:|")
    for command, r in results.items():
        m = r["median"]
        cpu = (r["user"] + r["system"]) * 1000
        print(f"| {command} | {m * 1000:.1f} | {m / base:.2f} | {base / m:.2f} | {cpu:.1f} |")
    print()


def ratio(results: dict, a: str, b: str) -> str:
    return f"{results[a] / results[b]:.2f}" if a in results and b in results else "-"


def ratios(work: str) -> None:
    print("| task | warm: snapstamp / floor | cold: snapstamp / parallel floor "
          "| cold: snapstamp / floor | cold: peer / snapstamp |")
    print("|---|---:|---:|---:|---:|")
    for title, warm_name, cold_name, warm_floor, cold_floor, peer in RATIOS:
        warm, cold = medians(work, warm_name), medians(work, cold_name)
        print(f"| {title} | {ratio(warm, 'snapstamp', warm_floor)} "
              f"| {ratio(cold, 'snapstamp', cold_floor)} | {ratio(cold, 'snapstamp', warm_floor)} "
              f"| {peer}: {ratio(cold, peer, 'snapstamp')} |")
    print()


def nas_requests(work: str) -> None:
    path = os.path.join(work, "nas_counts.json")
    if not os.path.exists(path):
        return
    counts = json.load(open(path))
    files = counts.pop("files")
    print(f"Requests to the network share stand-in, one run each over {files} files:\n")
    print("| run | command | requests per file | most in flight | requests by kind |")
    print("|---|---|---:|---:|---|")
    for table, commands in counts.items():
        for command, c in commands.items():
            if not command:
                continue
            kinds = c["requests"]
            total = sum(kinds.values())
            by_kind = ", ".join(f"{k} {v / files:.2f}" for k, v in sorted(kinds.items()) if v >= files / 100)
            print(f"| {table} | {command} | {total / files:.2f} | {c['most_in_flight']} | {by_kind} |")
    print()


def main() -> None:
    count, work = sys.argv[1], sys.argv[2]
    print(f"{count} files; medians of side-by-side runs\n")
    for name, title in TABLES:
        results = records(work, name)
        if results:
            table(title, results)
    if medians(work, "list_cold"):
        ratios(work)
    nas_requests(work)


if __name__ == "__main__":
    main()
