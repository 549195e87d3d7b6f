#!/usr/bin/env bash
# The main job: builds the project and runs the standalone program in a
# network namespace of its own (under a private Xvfb when there is no
# display), with a simulated unit on a veth-joined namespace beside it.
# Prints what the program's status bar shows as it goes ("status: ..."),
# and saves a picture of its window (QRV_SCREENSHOT, by default
# screenshot.png in the build folder; the path is printed). The program's
# home is build/run-home, never the user's (QRV_RUN_HOME names another
# folder for the homes).
# Ends when the window is closed, or after QRV_RUN_SECONDS. A run that saves
# no picture says so and ends with a failure status.
# QRV_RUN_PREBUILT=1 runs what is built already, with no setup and no build
# (the suite's own run of the main job, beside its build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QRV_BUILD_DIR:-$root/build}"
export QRV_BUILD_DIR="$build"

if [ -z "${QRV_RUN_PREBUILT:-}" ]; then
    bash "$root/scripts/setup.sh"
    bash "$root/scripts/build.sh" Velmorav2_Standalone qrv_x11_prepare qrv_x11_screenshot qrv_simulated_unit
fi

export QRV_X11_PREPARE="$build/tools/qrv_x11_prepare"
export QRV_SCREENSHOT_TOOL="$build/tools/qrv_x11_screenshot"
export QRV_SCREENSHOT="${QRV_SCREENSHOT:-$build/screenshot.png}"
# The demo unit's state stays apart from the user's own: the program gets a
# home of its own in the build folder, kept from run to run (settings, the
# remembered unit, presets, logs). A real display keeps its X authority.
export XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}"
homes="${QRV_RUN_HOME:-$build}"
run_home="$homes/run-home"
# A panel set up for a picture starts from the defaults: a home of its own,
# emptied first.
if [ -n "${QRV_DEMO_STYLE:-}${QRV_DEMO_DUAL_MONO:-}" ]; then
    run_home="$homes/demo-home"
    rm -rf "$run_home"
fi
mkdir -p "$run_home"
export HOME="$run_home"
export XDG_CONFIG_HOME="$run_home/.config" XDG_DATA_HOME="$run_home/.local/share" XDG_CONFIG_DIRS="$run_home/xdg-common"
program="$(find "$build/Velmorav2_artefacts" -type f -path '*/Standalone/Velmorav2' | head -n 1)"
seconds="${QRV_RUN_SECONDS:-}"
[ -n "$seconds" ] || { [ -n "${DISPLAY:-}" ] && seconds=0 || seconds=30; }

unit="$(find "$build/tools" -type f -name qrv-simulated-unit | head -n 1)"
[ -n "$unit" ] || unit="$(find "$build" -type f -name qrv-simulated-unit | head -n 1)"
unit_seconds=$(( seconds > 0 ? seconds : 3600 ))
exec "$root/scripts/in-netns.sh" "$root/scripts/with-unit.sh" "$unit" "$unit_seconds" \
    "$root/scripts/with-xvfb.sh" "$root/scripts/run-standalone.sh" "$program" "$seconds"
