#!/usr/bin/env bash
# Configures and builds into build/ (the program is build/kestrane).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja
cmake --build build
