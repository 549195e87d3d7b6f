#!/usr/bin/env bash
# The checks that keep the wine runs inside the test namespace
# (wine-server.sh, wine-run.sh), each against the case it must refuse or
# accept. Cheap: no Windows program runs, only wine servers for empty
# prefixes. Run it inside the test namespace (scripts/in-netns.sh), as
# scripts/test.sh does.
# usage: wine-server-test.sh [scratch folder]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine-server.sh"
scratch="${1:-$(mktemp -d)}"
scratch="$(realpath -m "$scratch")"
rm -rf "$scratch"; mkdir -p "$scratch"
export WINEARCH=win64 WINEDEBUG=-all

failures=0
passed=0
check() { # <description> <condition...>
    local description="$1"; shift
    if "$@"; then
        passed=$((passed + 1)); echo "ok: $description"
    else
        failures=$((failures + 1)); echo "FAILED: $description"
    fi
}
contains() { grep -qF -- "$2" "$1"; }
foreign=()
cleanup() {
    for pid in "${foreign[@]}"; do kill "$pid" 2>/dev/null; done
    for prefix in "$scratch"/prefix-*; do
        [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

# A test prefix as wine-run.sh finds it: made (.ready) with this system.reg.
fake_template() { # <wine root> <system.reg text>
    mkdir -p "$1/template/drive_c"
    printf '%s\n' "$2" >"$1/template/system.reg"
    touch "$1/template/.ready"
}
nsiproxy='[System\\CurrentControlSet\\Services\\nsiproxy] 1797373829'
other='[System\\CurrentControlSet\\Services\\nsi] 1797373829'

# wine-run.sh refuses an incomplete test prefix before any wine program runs.
for case in missing-nsiproxy no-registry; do
    root="$scratch/root-$case"
    fake_template "$root" "$other"
    [ "$case" = no-registry ] && rm "$root/template/system.reg"
    "$here/wine-run.sh" "$root" probe "$scratch/never-run.exe" >"$scratch/$case.out" 2>&1
    status=$?
    check "wine-run.sh refuses a prefix ($case)" [ "$status" -ne 0 ]
    check "wine-run.sh says why ($case)" contains "$scratch/$case.out" "refused"
    check "wine-run.sh leaves no run prefix behind ($case)" \
        [ -z "$(find "$root" -maxdepth 1 -name 'run-*' -print -quit)" ]
done
check "the message names the missing service" contains "$scratch/missing-nsiproxy.out" "nsiproxy"
check "a prefix with the network service is complete" \
    qrv_wine_prefix_complete "$(fake_template "$scratch/root-complete" "$nsiproxy"; echo "$scratch/root-complete/template")"

# The namespace check: a process of another network namespace is refused,
# one of this namespace accepted.
unshare --net sleep 30 &
elsewhere=$!; foreign+=("$elsewhere")
sleep 30 &
here_pid=$!; foreign+=("$here_pid")
for _ in $(seq 1 50); do
    [ "$(readlink "/proc/$elsewhere/ns/net")" != "$(readlink /proc/$$/ns/net)" ] && break
    sleep 0.1
done
check "a process of another namespace is refused" \
    bash -c "source '$here/wine-server.sh'; ! qrv_wine_server_in_this_namespace $elsewhere 2>/dev/null"
check "a process of this namespace is accepted" qrv_wine_server_in_this_namespace "$here_pid"
check "a process that is gone is refused" \
    bash -c "source '$here/wine-server.sh'; ! qrv_wine_server_in_this_namespace 999999999 2>/dev/null"

# A server of the prefix left running in another namespace: the run waits
# for it, then refuses rather than run beside it.
export WINEPREFIX="$scratch/prefix-foreign"
mkdir -p "$WINEPREFIX"
unshare --net -- wineserver -f -p </dev/null >/dev/null 2>&1 &
server=$!; foreign+=("$server")
for _ in $(seq 1 100); do
    [ -S "/proc/$server/cwd/socket" ] && break
    sleep 0.1
done
check "the other namespace's server is up" [ -S "/proc/$server/cwd/socket" ]
QRV_WINE_SERVER_WAIT=2 qrv_wine_server_start 2>"$scratch/foreign.err"
status=$?
check "a server of the prefix from another namespace is refused" [ "$status" -ne 0 ]
check "the refusal says a server still runs" contains "$scratch/foreign.err" "still runs"
check "no server pid is given for a refused start" [ -z "$QRV_WINE_SERVER_PID" ]
wineserver -k 2>/dev/null

# A free prefix: the run's own server starts here, listens on the prefix's
# socket, and lives in this namespace.
export WINEPREFIX="$scratch/prefix-own"
mkdir -p "$WINEPREFIX"
qrv_wine_server_start
status=$?
check "a free prefix gets its own server" [ "$status" -eq 0 -a -n "$QRV_WINE_SERVER_PID" ]
if [ -n "$QRV_WINE_SERVER_PID" ]; then
    check "the server is in this namespace" \
        [ "$(readlink "/proc/$QRV_WINE_SERVER_PID/ns/net")" = "$(readlink /proc/$$/ns/net)" ]
    check "the server holds the prefix's socket" qrv_wine_server_listens "$QRV_WINE_SERVER_PID"
    # A second start while it runs waits for it, then refuses.
    QRV_WINE_SERVER_WAIT=1 qrv_wine_server_start 2>/dev/null
    check "a second server for a prefix in use is refused" [ "$?" -ne 0 ]
    wineserver -k 2>/dev/null
fi

# A server that ends as it starts (a wineserver that says why and stops):
# refused, with what it printed; wine-run.sh tries three fresh prefixes,
# then refuses and leaves none behind.
shim="$scratch/shim"
mkdir -p "$shim"
real_wineserver="$(command -v wineserver)"
cat >"$shim/wineserver" <<SHIM
#!/usr/bin/env bash
case " \$* " in
    *" -f "*) echo "cannot start: broken on purpose"; exit 1 ;;
esac
exec "$real_wineserver" "\$@"
SHIM
chmod +x "$shim/wineserver"
export WINEPREFIX="$scratch/prefix-ends"
mkdir -p "$WINEPREFIX"
PATH="$shim:$PATH" qrv_wine_server_start 2>"$scratch/ends.err"
status=$?
check "a server that ends as it starts is refused" [ "$status" -eq 1 -a -z "$QRV_WINE_SERVER_PID" ]
check "the refusal says it ended" contains "$scratch/ends.err" "ended as it started"
check "the refusal shows what the server printed" contains "$scratch/ends.err" "wineserver: cannot start: broken on purpose"
root="$scratch/root-ends"
fake_template "$root" "$nsiproxy"
PATH="$shim:$PATH" "$here/wine-run.sh" "$root" probe "$scratch/never-run.exe" >"$scratch/ends-run.out" 2>&1
status=$?
check "wine-run.sh refuses after three servers that end" [ "$status" -ne 0 ]
check "wine-run.sh tried three times" contains "$scratch/ends-run.out" "try 3 of 3"
check "wine-run.sh says it refused" contains "$scratch/ends-run.out" "refused to run"
check "wine-run.sh leaves no run prefix behind after the tries" \
    [ -z "$(find "$root" -maxdepth 1 -name 'run-*' -print -quit)" ]

echo "wine server checks: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
