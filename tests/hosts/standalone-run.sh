# Sourced by the standalone program's tests: one run of "$program" with its
# output in "$log", from its window to its end. Needs an X display.

# Starts the program and waits for its window (in $window, the process's own
# visible window of that title) and its first status line.
start() {
    "$program" >"$log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 100); do
        window="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Velmorav2$' 2>/dev/null | head -n 1 || true)"
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if [ -z "$window" ]; then
        echo "no window appeared"; cat "$log"; kill -9 "$pid" 2>/dev/null || true; return 1
    fi
    for _ in $(seq 1 50); do
        grep -q '^status: ' "$log" && break
        sleep 0.2
    done
}

# Ends it with the signal named (TERM when none), as a terminal or a desktop
# session does; gives its exit status in $status.
end() {
    kill "-${1:-TERM}" "$pid"
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "did not end within 10 s"; kill -9 "$pid"; cat "$log"; return 1
    fi
    status=0
    wait "$pid" || status=$?
}

fail=0
# Prints the outcome of one check and marks the run failed when it fails.
check() {
    if eval "$2"; then echo "  ok: $1"; else echo "  FAILED: $1"; fail=1; fi
}

# How many visible windows of the program carry the title.
windows_titled() {
    xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | wc -l
}

# Until at least the count (1 when none is given) of them are up, 10 s at most.
wait_for_windows_titled() {
    for _ in $(seq 1 50); do
        [ "$(windows_titled "$1")" -ge "${2:-1}" ] && return 0
        sleep 0.2
    done
    return 1
}

wait_for_window_titled() {
    wait_for_windows_titled "$1" 1
}

# Where the program's window is now. JUCE may replace the window it first
# showed (a busy machine sees the first one), so it is looked up afresh.
position() {
    local id where
    for _ in $(seq 1 25); do
        for id in $(xdotool search --all --onlyvisible --pid "$pid" --name '^Velmorav2$' 2>/dev/null | tac); do
            where="$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/^ *Position: \([0-9-]*,[0-9-]*\).*/\1/p')"
            [ -n "$where" ] && { echo "$where"; return 0; }
        done
        sleep 0.2
    done
    echo "none"
}
