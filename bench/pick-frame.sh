#!/usr/bin/env bash
# From start_pick's request to the overlay's frozen frame painted on the screen,
# on one 5120 x 2880 x 24 monitor, beside the capture alone and a memcpy of the
# same bytes measured on the same screen. The server keeps the root colour the
# benchmark sets only when it never resets.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/kestrane ] || bash scripts/build.sh
cmake --build build --target capture_bench pixel_watch
exec xvfb-run --auto-servernum --server-args="-screen 0 5120x2880x24 -noreset" \
  dbus-run-session -- node bench/pick-frame.js 2> >(grep -v dbus-daemon >&2)
