#!/usr/bin/env bash
# Median time for a page to fetch a 200 kB, a 10 MB and a 59 MB body from one of the
# program's byte schemes, by each path the shell offers, beside the floors measured
# in the same run: a memcpy of the same bytes and a bare WebKitGTK window.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/kestrane-probe ] && [ -x build/bench/bare-fetch ] || bash scripts/build.sh
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
  dbus-run-session -- node bench/bulk_bodies.js 2> >(grep -v dbus-daemon >&2)
