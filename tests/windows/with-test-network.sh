#!/usr/bin/env bash
# Runs a command (a wine test program's wine-run.sh) in a network namespace of
# its own, with only loopback up, beside the test network service: the Linux
# program that adds far hosts and starts simulated units for the wine program
# (its port in QRV_TEST_NETWORK_PORT). The wine server the command starts is
# born here too, so the program's sockets and the far hosts' links meet only
# in this namespace, apart from the other programs of the test run.
# Must itself run inside the test namespace (scripts/in-netns.sh).
# usage: with-test-network.sh <service binary> <seconds> command [args...]
set -euo pipefail
[ "$#" -ge 3 ] || { echo "usage: $0 <service binary> <seconds> command [args...]" >&2; exit 2; }

if ip -o link show | grep -vq ': lo:\|: qrv-host@\|: qv[0-9]*@\|: qw[0-9]*@'; then
    echo "with-test-network: refusing to run in a namespace with real interfaces" >&2
    exit 1
fi

exec unshare --net -- bash -c '
    set -euo pipefail
    service="$1"; seconds="$2"; shift 2
    ip link set lo up
    port_file="$(mktemp -u /tmp/qrv-test-network.XXXXXX)"
    "$service" "$port_file" "$((seconds + 30))" &
    service_pid=$!
    cleanup() {
        kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
        rm -f "$port_file"
        # Hosts a test left when the program was cut short.
        for space in $(ip netns list | sed -n "s/^\(qrvw${service_pid}-[^ ]*\).*/\1/p"); do
            ip netns delete "$space" 2>/dev/null || true
        done
    }
    trap cleanup EXIT
    for _ in $(seq 1 100); do
        [ -s "$port_file" ] && break
        kill -0 "$service_pid" 2>/dev/null || { echo "with-test-network: the service did not start" >&2; exit 1; }
        sleep 0.05
    done
    [ -s "$port_file" ] || { echo "with-test-network: the service did not start in 5 s" >&2; exit 1; }
    export QRV_TEST_NETWORK_PORT="$(cat "$port_file")"
    set +e
    "$@"
' with-test-network "$@"
