#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the whole test suite in
# a network namespace of its own, with a private X display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QRV_BUILD_DIR:-$root/build}"
export QRV_BUILD_DIR="$build"

start=$(date +%s)
bash "$root/scripts/setup.sh"
echo "setup: $(( $(date +%s) - start )) s"

bash "$root/scripts/build.sh"

export QRV_X11_PREPARE="$build/tools/qrv_x11_prepare"
export QRV_FORCE_XVFB=1
jobs="${QRV_TEST_JOBS:-$(( $(nproc) > 4 ? 4 : $(nproc) ))}"
tests_start=$(date +%s)
status=0
"$root/scripts/in-netns.sh" "$root/scripts/with-xvfb.sh" \
    ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "$@" || status=$?
echo "tests: $(( $(date +%s) - tests_start )) s"
# The full output of a failed test can be long (a host's assertion lines):
# its test failures are repeated here, at the end, where a log's tail shows them.
last_log="$build/Testing/Temporary/LastTest.log"
if [ "$status" -ne 0 ] && [ -f "$last_log" ]; then
    echo "== failures reported by the failed tests =="
    grep -v "JUCE Assertion failure" "$last_log" | grep -E -A10 ":[0-9]+: Failure$" | head -n 200 || true
fi
echo "total: $(( $(date +%s) - start )) s"
exit "$status"
