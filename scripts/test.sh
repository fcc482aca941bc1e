#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (sanitizers on, warnings are errors) and
# runs every test; prints a short summary at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
build=build/test
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
t0=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVTX_SANITIZE=ON -DVTX_TESTS=ON -DVTX_BATCHED=ON \
  -DVTX_WERROR=ON >/dev/null
ninja -C "$build" --quiet 2>&1 | grep -v '^\[' || true
ninja -C "$build" >/dev/null  # fails loudly if the build above failed
build_s=$((SECONDS - t0))
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The independent Tuya peers (tuyapi's client and codec, the @tuyapi/stub emulator) that the
# smart-home interoperability tests in ctest run under node.
(cd tests/interop/tuya && { npm ci --no-audit --no-fund --silent || npm install --no-audit --no-fund --silent; })
t0=$SECONDS
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 | tee "$log/ctest"
ctest_s=$((SECONDS - t0))
# The page's browser tests: chromium through playwright-core against the test build's page server.
# Each suite is a process of its own with its own server and browser, three at a time; the one that
# measures the page's CPU runs after them, alone.
(cd tests/browser && { npm ci --no-audit --no-fund --silent || npm install --no-audit --no-fund --silent; })
# The fuzz targets build with clang meanwhile: the suites mostly wait on the page.
fuzz_build=
if command -v clang++ >/dev/null; then
  bash scripts/fuzz.sh build >"$log/fuzz-build" 2>&1 &
  fuzz_build=$!
fi
t0=$SECONDS
export VTX_PAGE_SERVER="$PWD/$build/tests/browser/vtx_page_server"
measuring=suite_idle.mjs
others=$(cd tests/browser && ls suite_*.mjs | grep -vxF "$measuring")
# shellcheck disable=SC2086
(cd tests/browser && node --test --test-concurrency=3 $others) | tee "$log/browser"
[ -z "$fuzz_build" ] || wait "$fuzz_build" || { cat "$log/fuzz-build"; exit 1; }
(cd tests/browser && node --test "$measuring") | tee -a "$log/browser"
browser_s=$((SECONDS - t0))
# The fuzz targets, a few seconds each (longer: bash scripts/fuzz.sh 600).
fuzz="not run (no clang)"
if command -v clang++ >/dev/null; then
  t0=$SECONDS
  bash scripts/fuzz.sh 5 | tee "$log/fuzz"
  fuzz="$(grep -c '^fuzz: .* for ' "$log/fuzz") targets clean in $((SECONDS - t0)) s"
fi
echo
echo "== summary"
echo "build:    ${build_s} s"
echo "ctest:    $(grep -Eo '[0-9]+% tests passed.*' "$log/ctest") in ${ctest_s} s"
echo "browser:  $(awk '/^# pass /{p+=$3} /^# fail /{f+=$3} END{printf "# pass %d # fail %d ", p, f}' "$log/browser")in ${browser_s} s"
echo "fuzz:     $fuzz"
echo "folder:   $(du -sh "$build" | cut -f1) ($build)"
largest=$(find "$build" -path '*/CMakeFiles' -prune -o -type f -perm -u+x -not -name '*.so*' -printf '%s %P\n' |
  sort -n | tail -1)
echo "largest:  $((${largest%% *} / 1000000)) MB (${largest#* })"
echo "total:    ${SECONDS} s"
