#!/usr/bin/env bash
# How fast a page gets the camera's bytes over the kslive and ksshot schemes in
# the real program, beside a copy of the same bytes as the floor.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/kestrane ] && [ -x build/kestrane-probe ] || bash scripts/build.sh
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
  dbus-run-session -- node bench/scheme-fetch.js
