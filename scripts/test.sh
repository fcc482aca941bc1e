#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (sanitizers on) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVTX_SANITIZE=ON -DVTX_TESTS=ON >/dev/null
ninja -C "$build" --quiet 2>&1 | grep -v '^\[' || true
ninja -C "$build" >/dev/null  # fails loudly if the build above failed
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
# The page's browser tests: chromium through playwright-core against the test build's page server.
(cd tests/browser && { npm ci --no-audit --no-fund --silent || npm install --no-audit --no-fund --silent; })
VTX_PAGE_SERVER="$PWD/$build/tests/browser/vtx_page_server" node --test tests/browser/page.test.mjs
# The fuzz targets, a few seconds each (longer: bash scripts/fuzz.sh 600).
if command -v clang++ >/dev/null; then bash scripts/fuzz.sh 5; fi
