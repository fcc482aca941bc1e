#!/usr/bin/env bash
# Runs a command and samples, once a second, the summed resident size of the compiler and
# linker processes on the machine; prints the peak at the end.
# Usage: tools/peak_mem.sh <command...>
set -uo pipefail
peak=0
sample() {
  ps -eo rss=,comm= | awk '$2 ~ /^(cc1plus|cc1|clang|clang\+\+|clang-[0-9]+|ld|ld\.bfd|ld\.gold|mold|ld\.mold|ld\.lld|lld|collect2|as)$/ {s+=$1} END {print s+0}'
}
"$@" &
pid=$!
while kill -0 "$pid" 2>/dev/null; do
  kb=$(sample)
  [ "$kb" -gt "$peak" ] && peak=$kb
  sleep 1
done
wait "$pid"
rc=$?
echo "peak build memory: $((peak / 1024)) MB" >&2
exit $rc
