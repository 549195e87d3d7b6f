#!/usr/bin/env bash
# Builds the CLAP and VST2 plug-ins and the host-text test program (a host of
# each, free of JUCE: tests/hosttext) once more with AddressSanitizer at -O1,
# in a build folder of their own, and runs the program in a network namespace
# of its own (scripts/in-netns.sh): a text a host hands in that makes a
# plug-in read or write memory it doesn't own fails the run. Only these
# targets are built, our sources as unity files of one folder each; the artwork
# comes from the Linux build's generator.
# scripts/test.sh runs it after the Linux build.
#
#   scripts/asan-host-text.sh [gtest arguments...]
#
# QRV_BUILD_DIR: the Linux build whose asset generator is used (default build/;
#   built here when it isn't yet).
# QRV_ASAN_BUILD_DIR: the sanitizer build folder (default <build>-asan).
# QRV_ASAN_JOBS: compile jobs (default QRV_JOBS, else the number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QRV_BUILD_DIR:-$root/build}"
asan_build="${QRV_ASAN_BUILD_DIR:-$build-asan}"
jobs="${QRV_ASAN_JOBS:-${QRV_JOBS:-$(nproc)}}"
start=$(date +%s)

QRV_BUILD_DIR="$build" bash "$root/scripts/build.sh" qrv_asset_generator >/dev/null
generator="$(cat "$build/qrv_asset_generator.path")"

# Release-like (no JUCE debug code, as a user's binary) but -O1 with line
# tables, the sanitizer's usual setting.
cmake -S "$root" -B "$asan_build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DQRV_SANITIZE=address \
    -DQRV_UNITY_SOURCES=ON \
    -DQRV_BUILD_TOOLS=OFF \
    -DQRV_ASSET_GENERATOR="$generator" >"$asan_build.configure.log" 2>&1 \
    || { cat "$asan_build.configure.log"; exit 1; }
cmake --build "$asan_build" -j "$jobs" --target qrv_host_text_tests
echo "asan: built in $(( $(date +%s) - start )) s"

# Leaks are not the point here (JUCE keeps its singletons to the end); any
# bad access ends the run with a report and a failing status.
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
run_start=$(date +%s)
status=0
"$root/scripts/in-netns.sh" "$root/tests/support/with-scratch-home.sh" \
    "$asan_build/qrv_host_text_tests" "$@" || status=$?
echo "asan: ran in $(( $(date +%s) - run_start )) s, status $status"
exit "$status"
