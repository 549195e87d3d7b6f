#!/usr/bin/env bash
# Builds the libFuzzer target over the data datagram's way into the JSON intake
# (tools/fuzz) with Debian's clang, and runs it in a network namespace without
# any interface. Not part of the CMake or CI build.
#
#   scripts/fuzz-device-json.sh [seconds]        build, then fuzz (default 180 s)
#   scripts/fuzz-device-json.sh build            build only
#
# QRV_FUZZ_DIR: where objects, corpus and crash files go (default build/fuzz-device-json).
# QRV_FUZZ_JOBS: compile jobs (default 4).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${QRV_FUZZ_DIR:-$root/build/fuzz-device-json}"
jobs="${QRV_FUZZ_JOBS:-4}"
juce="${QRV_JUCE_MODULES:-/usr/share/juce/modules}"
mode="${1:-180}"

command -v clang++ >/dev/null || { echo "fuzz: clang++ not found (apt-get install clang)" >&2; exit 2; }
mkdir -p "$out/obj" "$out/corpus" "$out/artifacts"

flags=(-std=c++17 -g -O1 -fno-omit-frame-pointer
       -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -DNDEBUG=1 -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1
       -DJUCE_USE_CURL=0 -DJUCE_WEB_BROWSER=0 -DJUCE_MODULE_AVAILABLE_juce_core=1
       -I"$juce" -I"$root/source")

sources=("$juce/juce_core/juce_core.cpp"
         "$root/source/core/DeviceJson.cpp"
         "$root/source/link/UdpStreamHub.cpp"
         "$root/source/link/UnitDatagram.cpp"
         "$root/source/platform/posix/Clock.cpp"
         "$root/source/platform/Ipv4Address.cpp"
         "$root/tools/fuzz/DeviceJsonFuzzTarget.cpp")

# Compiles a source when its object is missing or older than it (or than any
# of our headers); JUCE's module takes a minute, ours seconds.
compile() {
    local source="$1" object="$out/obj/$(echo "$1" | sed 's|/|_|g').o"
    if [ ! -f "$object" ] || [ "$source" -nt "$object" ] || \
       [ -n "$(find "$root/source" -name '*.h' -newer "$object" -print -quit)" ]; then
        clang++ "${flags[@]}" -c "$source" -o "$object"
    fi
    echo "$object"
}

objects=()
pids=()
for source in "${sources[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    compile "$source" > "$out/obj/$(basename "$source").name" &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
for source in "${sources[@]}"; do objects+=("$(cat "$out/obj/$(basename "$source").name")"); done

binary="$out/device_json_fuzzer"
clang++ "${flags[@]}" -fsanitize=fuzzer "${objects[@]}" -o "$binary" -lz -lpthread -ldl -lrt
echo "fuzz: built $binary"
[ "$mode" = "build" ] && exit 0

seconds="$mode"
case "$seconds" in ''|*[!0-9]*) echo "usage: $0 [seconds|build]" >&2; exit 2;; esac

# No network: a namespace of its own with no interface up.
exec unshare --net -- "$binary" \
    -max_total_time="$seconds" -max_len=65535 -timeout=10 -rss_limit_mb=2048 \
    -dict="$root/tools/fuzz/device_json.dict" \
    -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
    "$out/corpus" "$root/tools/fuzz/seeds"
