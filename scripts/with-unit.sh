#!/usr/bin/env bash
# Runs a command beside a simulated Velmora unit on a network of its own: the
# unit lives in a namespace joined to this one by a veth pair (10.77.0.0/24).
# Must itself run inside a private namespace (scripts/in-netns.sh), never in
# the machine's own.
# usage: with-unit.sh <simulated-unit binary> <seconds> command [args...]
set -euo pipefail
unit_program="$1"; seconds="$2"; shift 2

if ip -o link show | grep -vq ': lo:'; then
    echo "with-unit: refusing to run in a namespace with real interfaces" >&2
    exit 1
fi

ns="qrv-unit-$$"
ip netns add "$ns"
cleanup() {
    [ -n "${unit_pid:-}" ] && kill "$unit_pid" 2>/dev/null && wait "$unit_pid" 2>/dev/null
    ip netns del "$ns" 2>/dev/null || true
}
trap cleanup EXIT

ip link add qrv-host type veth peer name qrv-far
ip link set qrv-far netns "$ns"
ip addr add 10.77.0.1/24 brd + dev qrv-host
ip link set qrv-host up
ip netns exec "$ns" ip addr add 10.77.0.2/24 brd + dev qrv-far
ip netns exec "$ns" ip link set qrv-far up
ip netns exec "$ns" ip link set lo up

control_port=4099
ip netns exec "$ns" "$unit_program" --address 10.77.0.2 --http-port 80 --control-port "$control_port" \
    --max-seconds "$((seconds + 30))" &
unit_pid=$!
sleep 0.5
echo "with-unit: simulated unit at 10.77.0.2 (HTTP 80, discovery 4029)"
# The command can ask the unit what it saw: its control channel is on
# 127.0.0.1 inside the unit's namespace.
export QRV_UNIT_NAMESPACE="$ns" QRV_UNIT_CONTROL_PORT="$control_port" QRV_TEST_UNIT_ADDRESS=10.77.0.2

set +e
"$@"
exit $?
