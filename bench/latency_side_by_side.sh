#!/usr/bin/env bash
# The router and command benchmarks of two builds in one run, rounds alternated, so the machine's
# load falls on both alike: the earlier build (e.g. main before a change) and this one. Prints each
# round's figures, the medians, and the ratios now/earlier.
# Usage: latency_side_by_side.sh earlier/build/dir this/build/dir [rounds] [router rounds] [commands]
# Both build folders are Release builds with -DVTX_BENCH=ON holding bench/router_bench and
# bench/command_latency.
set -eu
old=$(readlink -f "$1"); new=$(readlink -f "$2"); rounds=${3:-3}; rr=${4:-200}; n=${5:-400}
w=$(mktemp -d); trap 'rm -rf "$w"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for r in $(seq 1 "$rounds"); do
  for b in old new; do
    dir=$old; [ "$b" = new ] && dir=$new
    # An empty corpus argument: the corpus beside each program's own sources.
    "$dir/bench/router_bench" "" "$rr" | tee -a "$w/router-$b.txt" | sed "s/^/$b /"
    "$dir/bench/command_latency" "$n" | tee -a "$w/command-$b.txt" | sed "s/^/$b /"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$w" <<'PY'
import re, sys, statistics as st
w = sys.argv[1]
def rows(name):
    return open(f"{w}/{name}").read().splitlines()
def router(b):
    got = [re.search(r"mean ([\d.]+) us, p50 ([\d.]+) us, p99 ([\d.]+) us", l) for l in rows(f"router-{b}.txt")]
    return [st.median(float(m.group(k)) for m in got if m) for k in (1, 2, 3)]
def command(b, kind):
    got = [dict(x.split("=") for x in l.split()[1:]) for l in rows(f"command-{b}.txt") if f"kind={kind} " in l]
    return [st.median(float(g[k]) for g in got) for k in ("p50_ms", "p99_ms", "fake_connections")]
for label, f, names in [("router_bench (us)", router, ("mean", "p50", "p99"))] + [
        (f"command {k} (ms)", lambda b, k=k: command(b, k), ("p50", "p99", "model connections")) for k in ("model", "router")]:
    o, n = f("old"), f("new")
    print(label + ": " + ", ".join(f"{nm} {a:.3f} -> {b:.3f} (x{b / a:.2f})" if a else f"{nm} {a:.0f} -> {b:.0f}"
                                   for nm, a, b in zip(names, o, n)))
PY
