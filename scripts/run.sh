#!/usr/bin/env bash
# Builds Kestrane and starts it. Without a display it starts on a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

# Without a session bus GLib starts one per X display (dbus-launch) and finds it
# again, so a second launch on the same display reaches the running instance, as
# the installed program does in a desktop session.
launch=(./build/kestrane "$@")
if [ -z "${DISPLAY:-}" ]; then
  echo "No display found: starting Kestrane on a virtual X display (Xvfb)." >&2
  launch=(xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" "${launch[@]}")
fi
exec "${launch[@]}"
