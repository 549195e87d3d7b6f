#!/usr/bin/env bash
# The standalone program's window as the X server shows it, over many starts
# of the real program with real files in a scratch home:
# - with a notice at start (the all-users editor settings folder can't be
#   made and the user's file is cut short; the all-users file is damaged;
#   neither file can be saved) the window opens at the default size every
#   time, keeps it, and the default scale is what is saved; the first click
#   on its close button closes the window, and the window stays at the
#   default place, which is saved for the next start (a home with no notice
#   likewise);
# - a saved scale too large for the screen opens the largest window that
#   fits, the saved scale stays until the user resizes, and a resize is saved;
# - a saved position beside the screen (another screen's) opens the window
#   wholly on it;
# - two notices at start (the program's and the editor's settings can't be
#   saved) come one after the other, never both on the screen;
# - under a window manager that is slow (the one the suite starts, starved of
#   processor time for a while), the first click on the close button closes
#   the window and the place saved is the window's.
# Needs an X display (scripts/with-xvfb.sh), with a window manager or without
# (the suite runs it both ways); QRV_WINDOW_STARTS sets how many
# starts each notice case gets (10 when unset).
set -euo pipefail
program="$1"
starts="${QRV_WINDOW_STARTS:-10}"
. "$(dirname "$0")/../support/scratch-home.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/qrv-standalone-window-XXXXXX")"
busy=()
trap 'for loop in "${busy[@]}"; do kill "$loop" 2>/dev/null; done; rm -rf "$qrv_scratch_home" "$work"' EXIT
settings="$HOME/.config/Velmorav2.settings"
common_folder="$XDG_CONFIG_DIRS/Velmora"
common_file="$common_folder/Velmora.settings"
user_folder="$HOME/.config/Velmora"
user_file="$user_folder/Velmora.settings"
log="$work/standalone.log"

pid=""
window=""
. "$(dirname "$0")/standalone-run.sh"

# The screen, as the X server has it.
read -r screen_width screen_height < <(xdpyinfo 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
[ -n "${screen_width:-}" ] || { screen_width=$(xwininfo -root | sed -n 's/^ *Width: //p'); screen_height=$(xwininfo -root | sed -n 's/^ *Height: //p'); }

# A window manager may place a window exactly as wide as the screen a pixel
# off its edge (openbox, now and then, with its own border around it): that
# much is allowed under one, nothing on a bare X server.
slack=0
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && slack=1

# Whether "x y width height" lies wholly on the screen.
on_screen() { # <x> <y> <width> <height>
    [ "$1" -ge "-$slack" ] && [ "$2" -ge "-$slack" ] \
        && [ $(($1 + $3)) -le $((screen_width + slack)) ] && [ $(($2 + $4)) -le $((screen_height + slack)) ]
}

# "x y width height" of the program's main window now, looked up afresh.
geometry() {
    local id
    id="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Velmorav2$' 2>/dev/null | tail -n 1)"
    [ -n "$id" ] || { echo "none"; return; }
    xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# The scale a settings file holds ("none" without one).
stored_scale() {
    sed -n 's/.*name="scaleFactor" val="\([^"]*\)".*/\1/p' "$1" 2>/dev/null | head -n 1 | grep . || echo none
}

fresh_home() {
    rm -rf "$HOME/.config" "$XDG_CONFIG_DIRS"
    mkdir -p "$HOME/.config"
}

# Clicks a point of a window as the user does: the pointer comes from
# elsewhere. xdotool's synchronous move to where the pointer already is (the
# same button as at the last start) waits 15 s for a move that never comes
# before it clicks.
click_in_window() { # <window> <x> <y>
    xdotool mousemove 3 3
    xdotool mousemove --window "$1" --sync "$2" "$3" click 1
}

# Presses a notice's OK button: the point is the button's in the notice's
# content, wherever a window manager's frame puts that.
press_ok_of() {
    click_in_window "$1" 170 168
}

# The saved place of the window, "x y" ("none" without one).
saved_place() {
    local x y
    x="$(sed -n 's/.*name="windowX" val="\([^"]*\)".*/\1/p' "$settings" 2>/dev/null | head -n 1)"
    y="$(sed -n 's/.*name="windowY" val="\([^"]*\)".*/\1/p' "$settings" 2>/dev/null | head -n 1)"
    [ -n "$x" ] && [ -n "$y" ] && echo "$x $y" || echo none
}

# Ends the program by clicking its close button. The button is the
# window's own (in JUCE's title bar, 26 high inside a 4 pixel border), its
# middle 20 pixels from the right edge. Gives in $clicks how many clicks it
# took to take the window away (3: not even the second), then waits for the
# program's end as end does.
close_by_button() {
    local id width
    id="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Velmorav2$' 2>/dev/null | tail -n 1)"
    width="$(xwininfo -id "$id" | sed -n 's/^ *Width: //p')"
    clicks=0
    while [ "$clicks" -lt 3 ]; do
        if [ "$clicks" -lt 2 ] && ! click_in_window "$id" $((width - 20)) 17 2>/dev/null; then
            # The window went before the click reached it: no click of ours
            # closed it.
            echo "  window $id went away before click $((clicks + 1)) reached it; the program $(kill -0 "$pid" 2>/dev/null && echo "still runs" || echo "has ended"), its output:"
            sed 's/^/    /' "$log"
            xdotool search --all --pid "$pid" --name '^Velmorav2$' 2>/dev/null | sed 's/^/    now: /' || true
            clicks=3
            break
        fi
        clicks=$((clicks + 1))
        # A lost click never takes the window away, however long it is given;
        # a busy machine's program may take seconds to.
        for _ in $(seq 1 50); do
            [ "$(windows_titled Velmorav2)" -eq 0 ] && break 2
            sleep 0.2
        done
    done
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$pid" 2>/dev/null && { echo "  did not end within 10 s of its window closing"; clicks=3; end; return; }
    status=0
    wait "$pid" || status=$?
}

# The window at the default scale, with no notice: the size every other
# start must give.
echo "== the default window"
fresh_home
start
sleep 1
read -r default_x default_y default_width default_height < <(geometry)
end
check "a default window ($default_width x $default_height at $default_x,$default_y)" "[ '${default_width:-0}' -gt 1678 ]"
cp "$common_file" "$work/good-editor.settings"
sed 's/name="scaleFactor" val="[^"]*"/name="scaleFactor" val="0.5"/' "$work/good-editor.settings" >"$work/half-scale.settings"
half_size=$(stat -c %s "$work/half-scale.settings")

# Sets up one notice case in a fresh home; "what is saved" is checked in the
# file named by $saved_in (empty: nothing can be saved).
notice_case() {
    fresh_home
    case "$1" in
        user-file-cut-short)
            echo "not a folder" >"$XDG_CONFIG_DIRS"
            mkdir -p "$user_folder"
            head -c $((half_size / 2)) "$work/half-scale.settings" >"$user_file"
            title="Settings file damaged"; saved_in="$user_file" ;;
        all-users-file-damaged)
            mkdir -p "$common_folder"
            head -c $((half_size / 2)) "$work/half-scale.settings" >"$common_file"
            title="Settings file damaged"; saved_in="$common_file" ;;
        neither-file-saveable)
            echo "not a folder" >"$XDG_CONFIG_DIRS"
            echo "not a folder" >"$user_folder"
            title="Settings could not be saved"; saved_in="" ;;
    esac
}

for case_name in user-file-cut-short all-users-file-damaged neither-file-saveable; do
    echo "== a notice at start: $case_name, $starts starts"
    wrong=0 lost=0 misplaced=0
    for run in $(seq 1 "$starts"); do
        notice_case "$case_name"
        start || { wrong=$((wrong + 1)); continue; }
        wait_for_windows_titled "$title" 1 || { echo "  start $run: no notice"; wrong=$((wrong + 1)); }
        # The notice is up; the window must keep its size while it is.
        sleep 0.5
        first="$(geometry)"
        sleep 0.5
        then="$(geometry)"
        close_by_button
        [ "$clicks" -eq 1 ] || { echo "  start $run: the first click on the close button was lost ($clicks)"; lost=$((lost + 1)); }
        read -r x y _ <<<"$then"
        place="$(saved_place)"
        [ "$x $y" = "$default_x $default_y" ] && [ "$place" = "$x $y" ] \
            || { echo "  start $run: the window was at $x $y, $place saved"; misplaced=$((misplaced + 1)); }
        scale="none"
        [ -z "$saved_in" ] || scale="$(stored_scale "$saved_in")"
        read -r _ _ width height <<<"$first"
        if [ "$width" != "$default_width" ] || [ "$height" != "$default_height" ] || [ "$first" != "$then" ] \
            || { [ -n "$saved_in" ] && ! awk -v s="$scale" 'BEGIN { exit !(s == 1) }'; }; then
            echo "  start $run: window $first, then $then; saved scale $scale"
            wrong=$((wrong + 1))
        fi
    done
    check "every start at $default_width x $default_height, kept, default scale saved ($wrong of $starts wrong)" "[ $wrong -eq 0 ]"
    check "the first click on the close button closed the window, every start ($lost of $starts lost)" "[ $lost -eq 0 ]"
    check "the window at the default place, and that place saved ($misplaced of $starts elsewhere)" "[ $misplaced -eq 0 ]"
done

# Starts the program $starts times in fresh homes, each ended a second later
# by a click on its close button: one click must do it, and the window's
# place must be saved; given "x y", the window must have been there.
close_every_start() { # [x y]
    local run x y place lost=0 misplaced=0
    for run in $(seq 1 "$starts"); do
        fresh_home
        start || { lost=$((lost + 1)); continue; }
        sleep 1
        read -r x y _ < <(geometry)
        close_by_button
        [ "$clicks" -eq 1 ] || { echo "  start $run: the first click on the close button was lost ($clicks)"; lost=$((lost + 1)); }
        place="$(saved_place)"
        { [ -z "${1:-}" ] || [ "$x $y" = "$1" ]; } && [ "$place" = "$x $y" ] \
            || { echo "  start $run: the window was at $x $y, $place saved"; misplaced=$((misplaced + 1)); }
    done
    check "the first click on the close button closed the window, every start ($lost of $starts lost)" "[ $lost -eq 0 ]"
    if [ -n "${1:-}" ]; then
        check "the window at the default place, and that place saved ($misplaced of $starts elsewhere)" "[ $misplaced -eq 0 ]"
    else
        check "the place saved was the window's, every start ($misplaced of $starts elsewhere)" "[ $misplaced -eq 0 ]"
    fi
}

echo "== no notice at start, $starts starts"
close_every_start "$default_x $default_y"

echo "== a saved scale too large for the screen ($screen_width x $screen_height)"
fresh_home
mkdir -p "$common_folder"
sed 's/name="scaleFactor" val="[^"]*"/name="scaleFactor" val="8.0"/' "$work/good-editor.settings" >"$common_file"
start
sleep 1
read -r x y width height < <(geometry)
check "the whole window on the screen (at $x,$y, $width x $height)" \
    "on_screen $x $y $width $height"
check "the largest that fits (as wide or as high as the screen)" "[ $width -eq $screen_width ] || [ $height -eq $screen_height ]"
end
check "the saved scale kept while the window was cut ($(stored_scale "$common_file"))" "awk -v s='$(stored_scale "$common_file")' 'BEGIN { exit !(s == 8) }'"
start
sleep 1
read -r x y width height < <(geometry)
check "the next start is cut the same ($width x $height)" "[ $width -eq $screen_width ] || [ $height -eq $screen_height ]"
# The user makes it smaller: that scale is the user's and is saved.
xdotool windowsize "$(xdotool search --all --onlyvisible --pid "$pid" --name '^Velmorav2$' | tail -n 1)" 1000 400
sleep 1
read -r _ _ resized_width _ < <(geometry)
end
scale="$(stored_scale "$common_file")"
check "a resize by the user is saved (window $resized_width wide, scale $scale)" \
    "[ $resized_width -lt $width ] && awk -v s='$scale' 'BEGIN { exit !(s > 0.4 && s < 0.7) }'"

echo "== a saved position beside the screen"
for place in "100 1100" "-3000 -2000" "2500 300" "1800 1150"; do
    fresh_home
    read -r saved_x saved_y <<<"$place"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="windowX" val="%s"/>\n  <VALUE name="windowY" val="%s"/>\n</PROPERTIES>\n' \
        "$saved_x" "$saved_y" >"$settings"
    start
    sleep 1
    read -r x y width height < <(geometry)
    check "saved at $saved_x,$saved_y: wholly on the screen (at $x,$y, $width x $height)" \
        "on_screen $x $y $width $height"
    check "at its default size" "[ $width -eq $default_width ] && [ $height -eq $default_height ]"
    end
done

echo "== two notices at start, one after the other"
rm -rf "$HOME/.config" "$XDG_CONFIG_DIRS"
echo "not a folder" >"$HOME/.config"
echo "not a folder" >"$XDG_CONFIG_DIRS"
start
title="Settings could not be saved"
check "a notice is up" "wait_for_windows_titled '$title' 1"
most=0
for _ in $(seq 1 10); do
    n=$(windows_titled "$title"); [ "$n" -gt "$most" ] && most=$n
    sleep 0.1
done
check "only one notice on the screen ($most at most)" "[ $most -eq 1 ]"
first_id="$(xdotool search --all --onlyvisible --pid "$pid" --name "^$title\$" | head -n 1)"
press_ok_of "$first_id"
check "the second notice comes when the first is closed" \
    "wait_for_windows_titled '$title' 1 && [ \"\$(xdotool search --all --onlyvisible --pid $pid --name '^$title\$' | head -n 1)\" != '$first_id' ]"
check "still one at a time" "[ \$(windows_titled '$title') -eq 1 ]"
press_ok_of "$(xdotool search --all --onlyvisible --pid "$pid" --name "^$title\$" | head -n 1)"
sleep 1
check "none left after the second" "[ \$(windows_titled '$title') -eq 0 ]"
check "both told on the terminal" "[ \$(grep -c '^notice: Settings could not be saved: ' '$log') -eq 2 ]"
end || true

# Starves the window manager of QRV_WINDOW_MANAGER_PID, as on a desktop busy
# with other work, or gives it back its share: it runs at the lowest priority
# on the last processor, which seven loops keep busy (150 s at most), and
# this script and what it starts run on the others.
starve_window_manager() { # on|off
    local last=$(($(nproc) - 1))
    if [ "$1" = on ]; then
        taskset -p -c "0-$((last - 1))" $$ >/dev/null
        for _ in $(seq 1 7); do
            timeout 150 taskset -c "$last" sh -c 'while :; do :; done' &
            busy+=($!)
        done
        taskset -p -c "$last" "$QRV_WINDOW_MANAGER_PID" >/dev/null
        renice -n 19 -p "$QRV_WINDOW_MANAGER_PID" >/dev/null
    else
        for loop in "${busy[@]}"; do kill "$loop" 2>/dev/null || true; wait "$loop" 2>/dev/null || true; done
        busy=()
        taskset -p -c "0-$last" "$QRV_WINDOW_MANAGER_PID" >/dev/null
        renice -n 0 -p "$QRV_WINDOW_MANAGER_PID" >/dev/null 2>&1 || true
        taskset -p -c "0-$last" $$ >/dev/null
    fi
}

# A slow manager may send its notice of a move before it makes the move; the
# program must not be left with the window's earlier place: a click worked
# out from it was lost, and it was saved. Where the manager puts the window
# is its own affair here.
if [ -n "${QRV_WINDOW_MANAGER_PID:-}" ] && [ "$(nproc)" -gt 1 ]; then
    echo "== a starved window manager, $starts starts"
    starve_window_manager on
    close_every_start
    starve_window_manager off
fi
[ "$fail" -eq 0 ] || cat "$log"

exit "$fail"
