#!/usr/bin/env bash
# Wall time of the end-to-end guided flash run and, per photo, the camera's
# part beside the page's, in the real program on a virtual display.
# RUNS=N runs per live-view setting; PHOTO_WIDTH=N sets the body's photo width.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/kestrane ] || bash scripts/build.sh
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
  dbus-run-session -- node bench/guided-run.js
