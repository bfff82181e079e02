#!/usr/bin/env bash
# Median time from exec to the main page's load event, and peak memory, over
# several runs of build/kestrane on a virtual display. RUNS=N sets the count.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/kestrane ] || bash scripts/build.sh
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
  dbus-run-session -- node bench/startup.js
