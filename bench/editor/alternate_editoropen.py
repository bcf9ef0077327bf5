#!/usr/bin/env python3
"""Opening a 10 MB script at its middle in the SQL editor's code editor, and
a key typed there, in several builds run in turn: each round starts each
build's bench_editoropen once, in the order given, so that the machine's load
falls on each alike. A process reads the script into its editor WARMUP +
READINGS times and gives the median of its last READINGS readings (a process's
first readings fault in its heap, and one reading alone varies with what else
the machine runs at that moment); each build's figures are the median (and
range) over ROUNDS such processes, with the first build's beside each.

    python3 bench/editor/alternate_editoropen.py [--rounds N] [--warmup N]
        [--readings N] [--statements N] LABEL=BENCH[,DATA_DIR][,own] ...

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
    parser.add_argument("--readings", type=int, default=1)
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
            command = [bench, data, str(args.statements), str(args.warmup + args.readings)] + (["own"] if own else [])
            out = subprocess.run(command, capture_output=True, text=True)
            if out.returncode != 0:
                sys.exit("%s failed: %s" % (label, out.stderr.strip()))
            readings = [line.split() for line in out.stdout.splitlines() if line.startswith("open ")]
            readings = readings[-args.readings:]
            f = figures[label]
            for key, column in (("open wall", 1), ("open cpu", 2), ("key wall", 4), ("key cpu", 5)):
                f[key].append(statistics.median(float(r[column]) for r in readings))
    load_after = open("/proc/loadavg").read().split()[:3]
    print("%d statements, %d rounds alternated (each a process's median of %d readings after %d), median (min-max)"
          " ms, load %s -> %s" % (args.statements, args.rounds, args.readings, args.warmup, " ".join(load_before),
                                  " ".join(load_after)))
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
