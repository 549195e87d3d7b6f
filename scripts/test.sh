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

# The Windows x64 build (cross-built, tested under wine); QRV_WINDOWS=0 leaves it out.
windows="${QRV_WINDOWS:-1}"
windows_build="${QRV_WINDOWS_BUILD_DIR:-$root/build-windows}"
export QRV_WINDOWS_BUILD_DIR="$windows_build"
if [ "$windows" != 0 ]; then
    windows_start=$(date +%s)
    bash "$root/scripts/build-windows.sh"
    echo "windows build total: $(( $(date +%s) - windows_start )) s"
fi

export QRV_X11_PREPARE="$build/tools/qrv_x11_prepare"
export QRV_FORCE_XVFB=1
# One test per core (QRV_TEST_JOBS to choose); the tests marked RUN_SERIAL
# (cmake/Tests.cmake) still run alone, whatever the number.
jobs="${QRV_TEST_JOBS:-$(nproc)}"
tests_start=$(date +%s)
status=0
"$root/scripts/in-netns.sh" "$root/scripts/with-xvfb.sh" \
    ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "$@" || status=$?
echo "tests: $(( $(date +%s) - tests_start )) s"
# The fuzz target, built from the build's own list of sources and fuzzed for
# a short, bounded time in a namespace of its own: a target that no longer
# builds, or an input that breaks it, fails the run. QRV_FUZZ_SECONDS=0 leaves it out.
fuzz_seconds="${QRV_FUZZ_SECONDS:-30}"
if [ "$fuzz_seconds" != 0 ]; then
    fuzz_start=$(date +%s)
    fuzz_log="$build/fuzz-device-json.log"
    if bash "$root/scripts/fuzz-device-json.sh" "$fuzz_seconds" >"$fuzz_log" 2>&1; then
        grep -E "^fuzz: built|^Done [0-9]+ runs|^stat::(number_of_executed_units|new_units_added)" "$fuzz_log" || true
    else
        status=1
        echo "fuzz: FAILED (the whole output: $fuzz_log)"; tail -n 60 "$fuzz_log"
    fi
    echo "fuzz: $(( $(date +%s) - fuzz_start )) s"
fi
# The texts a host hands in, handed to the CLAP and VST2 plug-ins built once
# more with AddressSanitizer (build-asan): a bad access, or a build that
# fails, fails the run. QRV_ASAN=0 leaves it out.
if [ "${QRV_ASAN:-1}" != 0 ]; then
    asan_start=$(date +%s)
    asan_log="$build/asan-host-text.log"
    if bash "$root/scripts/asan-host-text.sh" >"$asan_log" 2>&1; then
        grep -E "^asan: |^\[  PASSED  \]" "$asan_log" || true
    else
        status=1
        echo "asan: FAILED (the whole output: $asan_log)"; tail -n 80 "$asan_log"
    fi
    echo "asan host text: $(( $(date +%s) - asan_start )) s"
fi
# Under wine, in a namespace of their own, with a display for the window cases.
if [ "$windows" != 0 ]; then
    windows_tests_start=$(date +%s)
    # Two wine programs per core (QRV_WINDOWS_TEST_JOBS to choose): each runs
    # in a prefix of its own and spends most of its time waiting, 2 s for
    # each window it closes, for a window manager that isn't there.
    windows_jobs="${QRV_WINDOWS_TEST_JOBS:-$(( 2 * jobs ))}"
    # First the checks that keep every wine server in the test namespace:
    # if they fail, no Windows program runs.
    if "$root/scripts/in-netns.sh" bash "$root/tests/windows/wine-server-test.sh" "$windows_build/wine-server-test"; then
        "$root/scripts/in-netns.sh" "$root/scripts/with-xvfb.sh" \
            ctest --test-dir "$windows_build" --output-on-failure --no-tests=error -j "$windows_jobs" "$@" || status=$?
    else
        status=1
        echo "windows tests: not run, the wine server checks failed"
    fi
    echo "windows tests: $(( $(date +%s) - windows_tests_start )) s"
fi

# The full output of a failed test can be long (a host's assertion lines):
# its test failures are repeated here, at the end, where a log's tail shows them.
if [ "$status" -ne 0 ]; then
    echo "== failures reported by the failed tests =="
    logs=("$build/Testing/Temporary/LastTest.log")
    [ "$windows" = 0 ] || logs+=("$windows_build/Testing/Temporary/LastTest.log")
    for last_log in "${logs[@]}"; do
        [ -f "$last_log" ] || continue
        grep -v "JUCE Assertion failure" "$last_log" | grep -E -A10 ":[0-9]+: Failure$" | head -n 200 || true
    done
fi
echo "total: $(( $(date +%s) - start )) s"
exit "$status"
