#!/usr/bin/env bash
# Runs the standalone program, which prints what its status bar shows as it
# goes. With a time limit it ends it cleanly after that time. A picture of its
# window is saved (QRV_SCREENSHOT, a PNG; QRV_SCREENSHOT_WIDTH scales it down):
# at the end of a timed run, else once the program has run for
# QRV_SCREENSHOT_AFTER seconds (15).
# For pictures of a given panel it can set the panel up first, clicking as a
# user would: QRV_DEMO_STYLE=blue switches to the blue edition through the
# editor's menu (the program starts green from a fresh home), and
# QRV_DEMO_DUAL_MONO=1 turns Dual Mono on with the panel's own switch once
# the unit's controls are enabled. Each try is bounded in count and time.
# usage: run-standalone.sh <program> [seconds]
set -euo pipefail
program="$1"
seconds="${2:-0}"
shot="${QRV_SCREENSHOT:-}"
shot_tool="${QRV_SCREENSHOT_TOOL:-}"
shot_after="${QRV_SCREENSHOT_AFTER:-15}"
demo_style="${QRV_DEMO_STYLE:-}"
demo_dual_mono="${QRV_DEMO_DUAL_MONO:-}"

"$program" &
pid=$!
trap 'kill -INT "$pid" 2>/dev/null || true' INT TERM

main_window() {
    xdotool search --pid "$pid" --name '^Velmorav2$' 2>/dev/null | head -n 1 || true
}

# The window's size and place: prints X Y WIDTH HEIGHT.
geometry_of() {
    xdotool getwindowgeometry --shell "$1" 2>/dev/null \
        | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } $1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 }
                   END { if (w > 0) print x, y, w, h }'
}

# Clicks a point of the editor given in its design units (1678 wide, `tall`
# high). The editor fills the bottom of the window, under the wrapper's
# title bar and notice.
click_editor() { # window tall x y
    local place
    place="$(geometry_of "$1")"
    [ -n "$place" ] || return 1
    xdotool mousemove $(echo "$place" | awk -v tall="$2" -v px="$3" -v py="$4" '
        { s = $3 / 1678; printf "%d %d", $1 + px * s, $2 + $4 - tall * s + py * s }') click 1
}

# The program's shown windows, one a line.
shown_windows() {
    xdotool search --onlyvisible --pid "$pid" '' 2>/dev/null || true
}

demo_blue() { # window
    local before menu="" place
    before="$(shown_windows)"
    click_editor "$1" 527 79 25 || return 1
    # The menu is the window that shows after the click.
    for _ in $(seq 1 25); do
        menu="$(shown_windows | grep -vxF "$before" | head -n 1 || true)"
        [ -n "$menu" ] && break
        sleep 0.2
    done
    [ -n "$menu" ] || { echo "demo: the menu did not open"; return 1; }
    place="$(geometry_of "$menu")"
    # The style switch is the sixth of the menu's ten items.
    xdotool mousemove $(echo "$place" | awk '{ printf "%d %d", $1 + $3 / 2, $2 + $4 * 5.5 / 10 }') click 1
    echo "demo: blue edition"
}

demo_dual_mono() { # window
    local before after
    before="$(geometry_of "$1" | awk '{ print $4 }')"
    # The switch takes clicks once the unit streams and the controls are enabled.
    for _ in $(seq 1 20); do
        click_editor "$1" 527 88 263 || return 1
        sleep 1
        after="$(geometry_of "$1" | awk '{ print $4 }')"
        if [ -n "$after" ] && [ "$after" -gt "$before" ]; then
            # The taller window is moved to the screen's top, so all of it
            # is on the screen for the picture.
            xdotool windowmove "$1" 0 0 || true
            echo "demo: Dual Mono on"
            return 0
        fi
    done
    echo "demo: Dual Mono did not come on"
    return 1
}

demo_setup() {
    local window=""
    for _ in $(seq 1 100); do
        window="$(main_window)"
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.2
    done
    [ -n "$window" ] || { echo "demo: no window of the program"; return 0; }
    sleep 2
    [ "$demo_style" = blue ] && { demo_blue "$window" || true; sleep 1; }
    [ -n "$demo_dual_mono" ] && { demo_dual_mono "$window" || true; }
    # The pointer leaves the panel, so no hover shows in the picture.
    xdotool mousemove 0 0 || true
}

if [ "$demo_style" = blue ] || [ -n "$demo_dual_mono" ]; then
    demo_setup &
fi

take_screenshot() {
    [ -n "$shot" ] && [ -x "$shot_tool" ] || return 0
    local window
    window="$(main_window)"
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
