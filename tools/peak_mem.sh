#!/usr/bin/env bash
# Runs a command and samples, once a second, the summed resident size of the compiler and
# linker processes it started (its own process tree only, so other work on a shared machine is
# not counted); prints the peak at the end.
# Usage: tools/peak_mem.sh <command...>
#   e.g. a cold, quiet 8-core measure of the test command from a fresh clone:
#   rm -rf build/test && CCACHE_DISABLE=1 taskset -c 0-7 tools/peak_mem.sh bash scripts/test.sh
set -uo pipefail
peak=0
sample() {
  ps -eo pid=,ppid=,rss=,comm= | awk -v root="$1" '
    { parent[$1] = $2; rss[$1] = $3; name[$1] = $4 }
    END {
      for (p in parent) {
        if (name[p] !~ /^(cc1plus|cc1|clang|clang\+\+|clang-[0-9]+|ld|ld\.bfd|ld\.gold|mold|ld\.mold|ld\.lld|lld|collect2|as)$/) continue
        for (q = p; q != "" && q != 0 && q != 1; q = parent[q])
          if (q == root) { s += rss[p]; break }
      }
      print s + 0
    }'
}
"$@" &
pid=$!
while kill -0 "$pid" 2>/dev/null; do
  kb=$(sample "$pid")
  [ "$kb" -gt "$peak" ] && peak=$kb
  sleep 1
done
wait "$pid"
rc=$?
echo "peak build memory: $((peak / 1024)) MB" >&2
exit $rc
