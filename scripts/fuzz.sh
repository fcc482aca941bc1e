#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for a bounded time
# on a copy of its seed corpus, four at a time. A crash fails the run and its input is kept in
# build/fuzz/crashes/<target>/; it reproduces with: build/fuzz/tests/fuzz/<target>_fuzz <file>
# Usage: scripts/fuzz.sh [seconds per target, default 5]      (longer runs: scripts/fuzz.sh 600)
#        scripts/fuzz.sh build                                  (only builds the targets)
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-5}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVTX_SANITIZE=ON \
  -DVTX_TESTS=OFF -DVTX_FUZZ=ON -DVTX_BATCHED=ON >/dev/null
targets=$(cd tests/fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
# Quiet unless it fails: then the compiler's and linker's words are shown.
# shellcheck disable=SC2086
ninja -C "$build" $targets >"$build/ninja.log" 2>&1 || { grep -v '^\[' "$build/ninja.log" | tail -60; exit 1; }
[ "$secs" = build ] && exit 0
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Four targets at once (each is single-threaded and may grow to its memory limit).
one() {
  t=$1; name=${t%_fuzz}
  corpus="$build/corpus/$name"
  crashes="$build/crashes/$t"
  mkdir -p "$corpus" "$crashes"
  cp -n tests/fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true
  if "$build/tests/fuzz/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$crashes/" -print_final_stats=0 "$corpus" 2>"$build/$t.log"; then
    echo "fuzz: $t for ${secs}s"
  else
    tail -40 "$build/$t.log"
    echo "fuzz: $t failed; input kept in $crashes/"
    return 1
  fi
}
export -f one; export build secs
# shellcheck disable=SC2086
if printf '%s\n' $targets | xargs -P 4 -I{} bash -c 'one {}'; then
  echo "fuzz: all targets ran clean"
else
  echo "fuzz: a target failed (see above)"
  exit 1
fi
