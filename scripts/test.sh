#!/usr/bin/env bash
# Builds everything and runs every test suite: native (CTest), page modules
# (node:test), pages in Chromium (Playwright) and the real program end to end
# (WebKitWebDriver under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

failed=()
run_suite() {
  local name=$1
  shift
  echo "=== $name"
  "$@" || failed+=("$name")
}

run_suite native ctest --test-dir build --output-on-failure -j "$(nproc)"
run_suite unit node --test tests/ui/unit/
run_suite browser node --test tests/ui/browser/
run_suite e2e bash tests/e2e/run.sh

if ((${#failed[@]})); then
  echo "Failed suites: ${failed[*]}" >&2
  exit 1
fi
echo "All suites passed."
