#!/usr/bin/env bash
# Runs the standalone program, which prints what its status bar shows as it
# goes. With a time limit it ends it cleanly after that time. A picture of its
# window is saved (QRV_SCREENSHOT, a PNG; QRV_SCREENSHOT_WIDTH scales it down):
# at the end of a timed run, else once the program has run for
# QRV_SCREENSHOT_AFTER seconds (15).
# usage: run-standalone.sh <program> [seconds]
set -euo pipefail
program="$1"
seconds="${2:-0}"
shot="${QRV_SCREENSHOT:-}"
shot_tool="${QRV_SCREENSHOT_TOOL:-}"
shot_after="${QRV_SCREENSHOT_AFTER:-15}"

"$program" &
pid=$!
trap 'kill -INT "$pid" 2>/dev/null || true' INT TERM

take_screenshot() {
    [ -n "$shot" ] && [ -x "$shot_tool" ] || return 0
    local window
    window="$(xdotool search --pid "$pid" --name '^Velmorav2$' 2>/dev/null | head -n 1 || true)"
    if [ -z "$window" ]; then
        echo "screenshot: no window of the program to take"
        return 0
    fi
    mkdir -p "$(dirname "$shot")"
    if "$shot_tool" "$window" "$shot" ${QRV_SCREENSHOT_WIDTH:-}; then
        echo "screenshot: $shot"
    fi
}

if [ "$seconds" -gt 0 ]; then
    ( sleep "$seconds"; take_screenshot; kill -INT "$pid" 2>/dev/null || true ) &
else
    ( sleep "$shot_after"; kill -0 "$pid" 2>/dev/null && take_screenshot ) &
fi
status=0
wait "$pid" || status=$?
exit "$status"
