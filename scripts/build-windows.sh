#!/usr/bin/env bash
# Cross-builds the Windows x64 deliverables (and, unless QRV_BUILD_TESTS=OFF,
# the test programs that run under wine) into build-windows/, Release.
# Needs scripts/setup.sh to have run (QRV_WINDOWS_LIBS names the same
# libraries folder to both). Prints how long each step took.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
native="${QRV_BUILD_DIR:-$root/build}"
build="${QRV_WINDOWS_BUILD_DIR:-$root/build-windows}"
jobs="${QRV_JOBS:-$(nproc)}"

start=$(date +%s)
# The artwork generator runs on this machine, and the tests run the
# simulated unit beside the wine programs, started for them by the test
# network service: the native build makes these.
QRV_BUILD_DIR="$native" bash "$root/scripts/build.sh" qrv_asset_generator qrv_simulated_unit qrv_test_network_service >/dev/null
generator="$(cat "$native/qrv_asset_generator.path")"
unit="$(cat "$native/qrv_simulated_unit.path")"
network_service="$(cat "$native/qrv_test_network_service.path")"

mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DQRV_ASSET_GENERATOR="$generator" -DQRV_SIMULATED_UNIT="$unit" \
    -DQRV_TEST_NETWORK_SERVICE="$network_service" \
    -DQRV_BUILD_TESTS="${QRV_BUILD_TESTS:-ON}" ${QRV_WINDOWS_LIBS:+-DQRV_WINDOWS_LIBS="$QRV_WINDOWS_LIBS"} \
    ${QRV_WINDOWS_CMAKE_ARGS:-} >"$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; exit 1; }
configured=$(date +%s)
echo "windows configure: $((configured - start)) s"
targets=()
[ "$#" -gt 0 ] && targets=(--target "$@")
cmake --build "$build" -j "$jobs" "${targets[@]}"
built=$(date +%s)
echo "windows build: $((built - configured)) s"
echo "windows binaries: $build/Velmorav2_artefacts/Release/{Standalone/Velmorav2.exe,VST3/Velmorav2.vst3,VST/Velmorav2.dll,CLAP/Velmorav2.clap}"
