#!/usr/bin/env bash
# The engine's own script-message reply in a bare WebKitGTK window: the floor of
# a command's round trip (the message's own context), and the fault that drove
# the program's commands off that path (a context of the program's own).
# CALLS=N and IN_FLIGHT=N set the counts; MODES="message now, own idle" the runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bare=build/bench-bare-script-reply
if [ ! -x "$bare" ] || [ bench/bare_script_reply.c -nt "$bare" ]; then
  mkdir -p build
  # shellcheck disable=SC2046 # pkg-config's flags are separate words
  cc -O2 -Wall -Wextra -o "$bare" bench/bare_script_reply.c $(pkg-config --cflags --libs webkit2gtk-4.1)
fi
IFS=, read -ra modes <<<"${MODES:-message now, own now, own idle}"
for mode in "${modes[@]}"; do
  read -r context when <<<"$mode"
  echo "== reply made in the $context context, answered $when"
  xvfb-run --auto-servernum dbus-run-session -- \
    "$bare" "$context" "$when" "${IN_FLIGHT:-24}" "${CALLS:-1000000}" \
    2>&1 | grep -v -e dbus-daemon -e SpiRegistry || true
done
