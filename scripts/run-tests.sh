#!/usr/bin/env bash
# Builds the editor and runs every test: model tests directly, widget and
# OpenGL tests on a virtual X display with Mesa's software renderer, and the
# model tests once more under AddressSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARON_WERROR=ON
cmake --build build -j "$jobs"

export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir build --output-on-failure --timeout 600

# The core tests read malformed files on purpose: run them under the sanitizers
# too, so a read outside a buffer fails the run instead of passing by luck.
# Warnings are enforced by the build above; with the sanitizers' instrumentation
# GCC 12 reports false array-bounds warnings inside Qt's headers.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSARON_ASAN=ON \
    -DTESSARON_GUI_TESTS=OFF -DTESSARON_WERROR=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure --timeout 900 -L core
