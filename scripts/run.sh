#!/usr/bin/env bash
# Installs what is missing, builds the assistant in release mode and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTX_TESTS=OFF -DVTX_PACKAGED=ON >/dev/null
ninja -C "$build" --quiet vantorix >/dev/null
exec "$build/app/vantorix" "$@"
