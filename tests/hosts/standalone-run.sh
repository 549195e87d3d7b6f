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
