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

# Starts $WINEPREFIX's wine server in this namespace, once none of the prefix
# runs any more, and checks it: the prefix's server (it holds the prefix's
# socket) and in this namespace. Sets QRV_WINE_SERVER_PID. The server stays
# for <persistence> seconds after its last program, or until killed
# (`wineserver -k`) when none is given.
qrv_wine_server_start() { # [persistence]
    local persistence="${1:-}" pid
    QRV_WINE_SERVER_PID=""
    [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || { echo "no wine prefix folder: ${WINEPREFIX:-(WINEPREFIX unset)}" >&2; return 1; }
    if ! timeout "$QRV_WINE_SERVER_WAIT" wineserver -w; then
        echo "a wine server of $WINEPREFIX still runs after ${QRV_WINE_SERVER_WAIT} s; refusing to run beside it" >&2
        return 1
    fi
    wineserver -f "-p$persistence" </dev/null >/dev/null 2>&1 &
    pid=$!
    # Up once it listens on the prefix's socket (in its own folder, its
    # working folder); it ends at once when another server holds the prefix.
    for _ in $(seq 1 100); do
        qrv_wine_server_listens "$pid" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the wine server for $WINEPREFIX did not start (another one holds the prefix?)" >&2
        return 1
    fi
    if ! qrv_wine_server_listens "$pid"; then
        echo "the wine server for $WINEPREFIX did not open the prefix's socket in this namespace within 10 s" >&2
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    if ! qrv_wine_server_in_this_namespace "$pid"; then
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    QRV_WINE_SERVER_PID="$pid"
}
