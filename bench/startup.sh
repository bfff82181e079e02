#!/usr/bin/env bash
# Median time from exec to the main page's load event and to its first paint,
# and peak memory, over several runs of build/kestrane and of a bare WebKitGTK
# window, measured the same way on a virtual display. RUNS=N sets the count.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/kestrane ] || bash scripts/build.sh
bare=build/bench-bare-window
if [ ! -x "$bare" ] || [ bench/bare_window.c -nt "$bare" ]; then
  # shellcheck disable=SC2046
  cc -O2 -Wall -Wextra -o "$bare" bench/bare_window.c $(pkg-config --cflags --libs webkit2gtk-4.1)
fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
  dbus-run-session -- node bench/startup.js
