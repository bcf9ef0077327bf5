#!/usr/bin/env python3
"""Opening a 10 MB script at its middle in the SQL editor's code editor, and
a key typed there, in several builds run in turn: each round starts each
build's bench_editoropen once, in the order given, so that the machine's load
falls on each alike. A process reads the script into its editor WARMUP + 1
times and gives its last reading; each build's figures are the median (and
range) over ROUNDS such processes, with the first build's beside each.

    python3 bench/editor/alternate_editoropen.py [--rounds N] [--warmup N]
        [--statements N] LABEL=BENCH[,DATA_DIR][,own] ...

BENCH is a bench_editoropen built from this source against a tree (its own
build's, or one compiled against an older tree's libraries), DATA_DIR the
folder with that build's SQLGrammer.XML (default: the program's folder beside
it, ../bin of BENCH's folder being BENCH's own), "own" colours by the
language's delimiters instead of the splitter's reading. Wall and processor
time in ms; the load average before and after."""
import argparse
import os
import statistics
import subprocess
import sys


def spread(values, digits):
    return "%.*f (%.*f-%.*f)" % (digits, statistics.median(values), digits, min(values), digits, max(values))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--statements", type=int, default=100000)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    builds = []
    for spec in args.builds:
        label, _, rest = spec.partition("=")
        parts = rest.split(",")
        bench = parts[0]
        data = next((p for p in parts[1:] if p != "own"), os.path.dirname(os.path.abspath(bench)))
        builds.append((label, bench, data, "own" in parts[1:]))
    figures = {label: {"open wall": [], "open cpu": [], "key wall": [], "key cpu": []} for label, *_ in builds}
    load_before = open("/proc/loadavg").read().split()[:3]
    for _ in range(args.rounds):
        for label, bench, data, own in builds:
            command = [bench, data, str(args.statements), str(args.warmup + 1)] + (["own"] if own else [])
            out = subprocess.run(command, capture_output=True, text=True)
            if out.returncode != 0:
                sys.exit("%s failed: %s" % (label, out.stderr.strip()))
            last = out.stdout.split("\n")[-2].split()
            f = figures[label]
            f["open wall"].append(float(last[1]))
            f["open cpu"].append(float(last[2]))
            f["key wall"].append(float(last[4]))
            f["key cpu"].append(float(last[5]))
    load_after = open("/proc/loadavg").read().split()[:3]
    print("%d statements, %d rounds alternated, median (min-max) ms, load %s -> %s"
          % (args.statements, args.rounds, " ".join(load_before), " ".join(load_after)))
    first = builds[0][0]
    for label, *_ in builds:
        f = figures[label]
        ratio = ""
        if label != first:
            ratio = "  vs %s: " % first + ", ".join(
                "%s %.2fx" % (k, statistics.median(f[k]) / statistics.median(figures[first][k])) for k in f)
        print("  %-12s open wall %s, cpu %s; key wall %s, cpu %s%s" % (
            label, spread(f["open wall"], 1), spread(f["open cpu"], 1), spread(f["key wall"], 2),
            spread(f["key cpu"], 2), ratio))


if __name__ == "__main__":
    main()
