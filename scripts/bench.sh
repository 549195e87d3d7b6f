#!/usr/bin/env bash
# Builds and runs the benchmarks in a private network namespace and prints
# their figures. A Release build, apart from the test build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export QRV_BUILD_DIR="${QRV_BENCH_BUILD_DIR:-$root/build-release}"
export QRV_BUILD_TYPE=Release
export QRV_CMAKE_ARGS="-DQRV_BUILD_TESTS=OFF"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
tools="$QRV_BUILD_DIR/tools"
for bench in "$tools"/qrv_*bench*; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    case "$(basename "$bench")" in
        # These open windows: each gets a private Xvfb inside the namespace.
        qrv_editor_bench|qrv_editor_idle_bench|qrv_standalone_exit_bench|qrv_host_wait_bench)
            QRV_X11_PREPARE="$tools/qrv_x11_prepare" QRV_FORCE_XVFB=1 \
                "$root/scripts/in-netns.sh" "$root/scripts/with-xvfb.sh" "$bench" ;;
        *)
            "$root/scripts/in-netns.sh" "$bench" ;;
    esac
done
