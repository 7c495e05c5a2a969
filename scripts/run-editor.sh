#!/usr/bin/env bash
# Builds the editor and starts it. The first run also generates the bundled
# sample world beside the program, so the editor opens a complete world.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target tessaron
exec build/bin/tessaron "$@"
