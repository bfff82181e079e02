#!/usr/bin/env bash
# Soaks the command bridge in the real program: 1,000,000 calls one at a time,
# 3,000,000 with 24 in flight, a storm of camera commands, then the main page's
# own traffic (camera poll, live view on and off, shots, readings, log rows) for
# SOAK_MINUTES (30 by default). Reports calls, time and the resident memory of
# the program and of its web process as it goes. SERIAL_CALLS=N, PARALLEL_CALLS=N
# and SOAK_MINUTES=N set the counts.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/kestrane ] || bash scripts/build.sh
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
  dbus-run-session -- node bench/bridge-soak.js
