#!/usr/bin/env bash
# Runs a command in a fresh network namespace with only loopback up, so that
# nothing it starts can reach this machine's real interfaces. Tests that need
# more hosts add their own namespaces and veth pairs inside it.
set -euo pipefail
[ "$#" -gt 0 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }

exec unshare --net --mount -- bash -c '
    set -e
    ip link set lo up
    # A private /run/netns, so namespaces that tests add are gone with this one.
    mkdir -p /run/netns
    mount -t tmpfs -o size=1m qrv-netns /run/netns
    exec "$@"
' qrv-netns "$@"
