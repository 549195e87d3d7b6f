# Sourced by the wine scripts of the Windows test run. Every socket a wine
# program opens is made by its prefix's wine server, in the network namespace
# that server was started in: a server of the prefix left from a run outside
# the test namespace would put the tests' broadcasts on the machine's network,
# one from another namespace would cut them off. So each run waits until no
# server of its prefix runs, starts the prefix's server itself, here, and
# refuses to go on unless that server is the prefix's and lives in this
# namespace. A prefix without wine's network service (nsiproxy; made while a
# server hung) shows no interfaces at all, and is refused too.

# The longest wait for another server of the prefix to end (it lingers a few
# seconds after its last program).
QRV_WINE_SERVER_WAIT="${QRV_WINE_SERVER_WAIT:-30}"

# 0 when the prefix's registry holds wine's network service; otherwise says so.
qrv_wine_prefix_complete() { # <prefix>
    local registry="$1/system.reg"
    if [ ! -f "$registry" ]; then
        echo "wine prefix $1 has no system.reg: it was never made whole" >&2
        return 1
    fi
    if ! grep -qF '[System\\CurrentControlSet\\Services\\nsiproxy]' "$registry"; then
        echo "wine prefix $1 is incomplete: no nsiproxy network service in system.reg (remove it and make it again, inside a network namespace)" >&2
        return 1
    fi
}

# 0 when the process runs in this shell's network namespace; otherwise says so.
qrv_wine_server_in_this_namespace() { # <pid>
    local theirs ours
    theirs="$(readlink "/proc/$1/ns/net" 2>/dev/null || true)"
    ours="$(readlink "/proc/$$/ns/net")"
    if [ -z "$theirs" ]; then
        echo "wine server $1 is gone" >&2
        return 1
    fi
    if [ "$theirs" != "$ours" ]; then
        echo "wine server $1 runs in network namespace $theirs, not this run's $ours" >&2
        return 1
    fi
}

# 0 when the process listens on its server folder's socket (it binds
# "socket" in that folder, its working folder) and that socket was made in
# this namespace: this namespace's list of Unix sockets holds it.
qrv_wine_server_listens() { # <pid>
    local folder inode
    folder="$(readlink "/proc/$1/cwd" 2>/dev/null)" || return 1
    [ -S "$folder/socket" ] || return 1
    for inode in $(ls -l "/proc/$1/fd" 2>/dev/null | sed -n 's/.*socket:\[\([0-9]*\)\]$/\1/p'); do
        awk -v inode="$inode" -v path="$folder/socket" \
            '$7 == inode && ($8 == "socket" || $8 == path) { found = 1 } END { exit !found }' \
            "/proc/$$/net/unix" && return 0
    done
    return 1
}

# 0 while the process runs: not gone, and not ended and waiting to be reaped
# (kill -0 still reaches a process that has ended until its parent reaps it).
qrv_wine_server_alive() { # <pid>
    local state
    state="$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null)"
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# Starts $WINEPREFIX's wine server in this namespace, once none of the prefix
# runs any more, and checks it: the prefix's server (it holds the prefix's
# socket) and in this namespace. Sets QRV_WINE_SERVER_PID. The server stays
# for <persistence> seconds after its last program, or until killed
# (`wineserver -k`) when none is given. What the server printed is shown
# when it doesn't come up. Returns 2 when it isn't started at all (no prefix
# folder, or another server of the prefix still runs), 1 when the server
# started but didn't pass the checks.
qrv_wine_server_start() { # [persistence]
    local persistence="${1:-}" pid log status=0
    QRV_WINE_SERVER_PID=""
    [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || { echo "no wine prefix folder: ${WINEPREFIX:-(WINEPREFIX unset)}" >&2; return 2; }
    if ! timeout "$QRV_WINE_SERVER_WAIT" wineserver -w; then
        echo "a wine server of $WINEPREFIX still runs after ${QRV_WINE_SERVER_WAIT} s; refusing to run beside it" >&2
        return 2
    fi
    log="$(mktemp)"
    wineserver -f "-p$persistence" </dev/null >"$log" 2>&1 &
    pid=$!
    # Up once it listens on the prefix's socket (in its own folder, its
    # working folder); it ends at once when another server holds the prefix.
    for _ in $(seq 1 100); do
        qrv_wine_server_listens "$pid" && break
        qrv_wine_server_alive "$pid" || break
        sleep 0.1
    done
    if ! qrv_wine_server_alive "$pid"; then
        echo "the wine server for $WINEPREFIX ended as it started (another one holds the prefix?)" >&2
        status=1
    elif ! qrv_wine_server_listens "$pid"; then
        echo "the wine server for $WINEPREFIX did not open the prefix's socket in this namespace within 10 s" >&2
        status=1
    elif ! qrv_wine_server_in_this_namespace "$pid"; then
        status=1
    fi
    if [ "$status" -ne 0 ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null
        [ -s "$log" ] && sed 's/^/  wineserver: /' "$log" >&2
    else
        QRV_WINE_SERVER_PID="$pid"
    fi
    rm -f "$log"
    return "$status"
}

# qrv_wine_server_start with a prefix made afresh by <make prefix> (which
# removes any earlier one) before each start: a server that doesn't come up
# on a busy machine gets two more tries; one that isn't started at all (2)
# gets none. The checks themselves are never skipped.
qrv_wine_server_start_tries() { # <persistence> <make prefix>
    local persistence="$1" make_prefix="$2" attempt status
    for attempt in 1 2 3; do
        "$make_prefix" || return 1
        status=0
        qrv_wine_server_start "$persistence" || status=$?
        [ "$status" -eq 0 ] && return 0
        [ "$status" -eq 2 ] && return 2
        echo "the wine server did not come up (try $attempt of 3)" >&2
        timeout 20 wineserver -w 2>/dev/null || true
        sleep 1
    done
    return 1
}
