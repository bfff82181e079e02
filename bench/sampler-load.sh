#!/usr/bin/env bash
# The photo frame's load and click figures in Chromium and in the real program
# (when built) on a virtual display. RUNS=N sets the count.
set -euo pipefail
cd "$(dirname "$0")/.."
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
  dbus-run-session -- node bench/sampler-load.js
