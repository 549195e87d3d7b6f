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
# A run that can't save its picture, or set the panel up as asked, says so
# and ends with a failure status.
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


# The window's size and place: prints X Y WIDTH HEIGHT.
geometry_of() {
    xdotool getwindowgeometry --shell "$1" 2>/dev/null \
        | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } $1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 }
                   END { if (w > 0) print x, y, w, h }'
}

# The program's main window as it is shown now: the largest of its mapped
# windows titled as the program. Its hidden settings window carries the same
# title and was made first, and JUCE may make the main window afresh, so it
# is looked up each time it is needed.
main_window() {
    local id size best="" largest=0
    for id in $(xdotool search --all --onlyvisible --pid "$pid" --name '^Velmorav2$' 2>/dev/null || true); do
        size="$(geometry_of "$id" | awk '{ print $3 * $4 }' || true)"
        [ -n "$size" ] && [ "$size" -gt "$largest" ] && { largest="$size"; best="$id"; }
    done
    echo "$best"
}

# Clicks a point of the editor given in its design units (1678 wide, `tall`
# high). The editor fills the bottom of the main window, under the wrapper's
# title bar and notice.
click_editor() { # tall x y
    local window place
    window="$(main_window)"
    [ -n "$window" ] || return 1
    place="$(geometry_of "$window")"
    [ -n "$place" ] || return 1
    xdotool mousemove $(echo "$place" | awk -v tall="$1" -v px="$2" -v py="$3" '
        { s = $3 / 1678; printf "%d %d", $1 + px * s, $2 + $4 - tall * s + py * s }') click 1
}

main_window_height() {
    local window
    window="$(main_window)"
    [ -n "$window" ] && geometry_of "$window" | awk '{ print $4 }' || true
}

# The program's shown windows, one a line.
shown_windows() {
    xdotool search --onlyvisible --pid "$pid" '' 2>/dev/null || true
}

demo_blue() {
    local before menu="" place
    before="$(shown_windows)"
    click_editor 527 79 25 || { echo "demo: no window to click"; return 1; }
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

demo_dual_mono() {
    local before after
    before="$(main_window_height)"
    [ -n "$before" ] || { echo "demo: no window to click"; return 1; }
    # The switch takes clicks once the unit streams and the controls are enabled.
    for _ in $(seq 1 20); do
        click_editor 527 88 263 || { echo "demo: no window to click"; return 1; }
        sleep 1
        after="$(main_window_height)"
        if [ -n "$after" ] && [ "$after" -gt "$before" ]; then
            # The taller window is moved to the screen's top, so all of it
            # is on the screen for the picture.
            xdotool windowmove "$(main_window)" 0 0 || true
            echo "demo: Dual Mono on"
            return 0
        fi
    done
    echo "demo: Dual Mono did not come on"
    return 1
}

# Sets the panel up; its status tells whether all that was asked was done.
demo_setup() {
    local window="" done=0
    for _ in $(seq 1 100); do
        window="$(main_window)"
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    [ -n "$window" ] || { echo "demo: no window of the program"; return 1; }
    sleep 2
    if [ "$demo_style" = blue ]; then
        demo_blue || done=1
        sleep 1
    fi
    if [ -n "$demo_dual_mono" ]; then
        demo_dual_mono || done=1
    fi
    # The pointer leaves the panel, so no hover shows in the picture.
    xdotool mousemove 0 0 || true
    return "$done"
}

# Saves the picture; says why when it can't.
take_screenshot() {
    local window
    if [ ! -x "$shot_tool" ]; then
        echo "screenshot: no picture saved: the screenshot tool (QRV_SCREENSHOT_TOOL) is missing"
        return 1
    fi
    window="$(main_window)"
    if [ -z "$window" ]; then
        echo "screenshot: no picture saved: the program shows no window"
        return 1
    fi
    mkdir -p "$(dirname "$shot")"
    if ! "$shot_tool" "$window" "$shot" ${QRV_SCREENSHOT_WIDTH:-}; then
        echo "screenshot: no picture saved of window $window"
        return 1
    fi
    echo "screenshot: $shot"
}

work="$(mktemp -d "${TMPDIR:-/tmp}/qrv-run-XXXXXX")"
demo=""
if [ "$demo_style" = blue ] || [ -n "$demo_dual_mono" ]; then
    ( result=0; demo_setup || result=$?; echo "$result" >"$work/demo" ) &
    demo=$!
fi

# The picture is taken once the panel is set up (at most 60 s more).
picture() {
    if [ -n "$demo" ]; then
        for _ in $(seq 1 300); do
            [ -e "$work/demo" ] && break
            sleep 0.2
        done
    fi
    take_screenshot
}

# A timed run takes its picture at the end and then ends the program; an
# open-ended one takes it after a while. Ended early, the timer stops at once.
timer_job() { # seconds
    local sleeper
    trap 'kill "$sleeper" 2>/dev/null; exit 3' TERM
    sleep "$1" &
    sleeper=$!
    wait "$sleeper"
    # Due now: the picture is taken even if the program ends meanwhile.
    trap '' TERM
    local result=0
    if [ -n "$shot" ]; then
        picture || result=1
    fi
    [ "$seconds" -gt 0 ] && kill -INT "$pid" 2>/dev/null
    exit "$result"
}
timer=""
if [ "$seconds" -gt 0 ]; then
    timer_job "$seconds" &
    timer=$!
elif [ -n "$shot" ]; then
    timer_job "$shot_after" &
    timer=$!
fi

status=0
wait "$pid" || status=$?

# What the run was asked for and didn't do makes it fail, saying so.
if [ -n "$demo" ]; then
    wait "$demo" 2>/dev/null || true
    if [ "$(cat "$work/demo" 2>/dev/null)" != 0 ]; then
        echo "demo: the panel was not set up as asked"
        [ "$status" -ne 0 ] || status=1
    fi
fi
if [ -n "$timer" ]; then
    kill -TERM "$timer" 2>/dev/null || true
    timed=0
    wait "$timer" || timed=$?
    if [ "$timed" -eq 3 ] && [ -n "$shot" ]; then
        echo "screenshot: no picture saved: the program ended before its picture was due"
        timed=1
    fi
    [ "$timed" -eq 0 ] || [ "$timed" -eq 3 ] || [ "$status" -ne 0 ] || status=1
fi
rm -rf "$work"
exit "$status"
