#!/usr/bin/env bash
# Configures and builds the project (incremental). Prints how long each step took.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QRV_BUILD_DIR:-$root/build}"
type="${QRV_BUILD_TYPE:-Debug}"
jobs="${QRV_JOBS:-$(nproc)}"

start=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${QRV_CMAKE_ARGS:-} >"$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; exit 1; }
configured=$(date +%s)
echo "configure: $((configured - start)) s"
# Arguments name the targets to build; none builds everything.
targets=()
[ "$#" -gt 0 ] && targets=(--target "$@")
cmake --build "$build" -j "$jobs" "${targets[@]}"
built=$(date +%s)
echo "build: $((built - configured)) s"
