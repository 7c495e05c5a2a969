#!/usr/bin/env bash
# Builds the editor and starts it. The first run also generates the bundled
# sample world beside the program, so the editor opens a complete world.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target tessaron worldgen

# The game files go to build/bin/sampleworld (where the editor looks when no
# game is installed), palette.xml and multi.xml beside the executable. A world
# made by an older generator is replaced; the replaced one is kept as
# build/bin/sampleworld.previous.
world=build/bin/sampleworld
stamp="$(build/bin/worldgen --stamp)"
if [[ ! -f "$world/worldgen.stamp" || "$(cat "$world/worldgen.stamp")" != "$stamp" \
      || ! -f build/bin/palette.xml || ! -f build/bin/multi.xml ]]; then
    build/bin/worldgen --replace --program-dir build/bin "$world"
fi
exec build/bin/tessaron "$@"
