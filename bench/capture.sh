#!/usr/bin/env bash
# Capture of one 5120 x 2880 x 24 monitor against a memcpy of the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || bash scripts/build.sh
cmake --build build --target capture_bench
exec xvfb-run --auto-servernum --server-args="-screen 0 5120x2880x24" build/bench/capture_bench
