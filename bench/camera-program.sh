#!/usr/bin/env bash
# The page's live view and Shoot & sample in the real program against the
# simulated body, beside the engine's own fetch and decode of the same bytes,
# and the body's own render and encode of a photo and a live frame (the
# camera's floor). LIVE_SECONDS=N and SHOTS=N set the counts.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/kestrane ] || bash scripts/build.sh
echo "the simulated body alone:"
build/bench/virtual_body_bench 5
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
  dbus-run-session -- node bench/camera-program.js
