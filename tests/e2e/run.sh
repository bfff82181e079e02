#!/usr/bin/env bash
# Runs the end-to-end suite: the real program under Xvfb, driven through
# WebKitWebDriver, with a private D-Bus session bus and a throw-away HOME so it
# never touches the user's files and the single-instance guard stays private.
set -euo pipefail
cd "$(dirname "$0")/../.."

export E2E_ROOT=$(mktemp -d)
trap 'rm -rf "$E2E_ROOT"' EXIT
export KESTRANE_BINARY=${KESTRANE_BINARY:-$PWD/build/kestrane}
# Programs the commands start are replaced by a recorder of their arguments.
mkdir -p "$E2E_ROOT/bin"
cp tests/e2e/support/record-launch "$E2E_ROOT/bin/xdg-open"
export PATH=$E2E_ROOT/bin:$PATH

exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
  dbus-run-session -- node --test --test-concurrency=1 "${@:-tests/e2e/}"
