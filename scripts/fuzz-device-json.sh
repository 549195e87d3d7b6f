#!/usr/bin/env bash
# Builds the libFuzzer target over the data datagram's way into the JSON intake
# (tools/fuzz) with Debian's clang, and runs it in a network namespace of its
# own (scripts/in-netns.sh). scripts/test.sh builds it and fuzzes it briefly.
#
#   scripts/fuzz-device-json.sh [seconds]        build, then fuzz (default 180 s)
#   scripts/fuzz-device-json.sh build            build only
#
# Its sources follow the code: besides the target and JUCE's core module, they
# are those of the shared code library's list (written by the Linux build's
# configure, cmake/Fuzz.cmake) that implement a header the target needs,
# directly or through another such source. A source implements the header it
# includes first (each .cpp of ours begins with its own header).
#
# QRV_BUILD_DIR: the Linux build folder whose list is used (default build/;
#   configured here when it isn't yet).
# QRV_FUZZ_DIR: where objects, corpus and crash files go (default <build>/fuzz-device-json).
# QRV_FUZZ_JOBS: compile jobs (default QRV_JOBS, else the number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QRV_BUILD_DIR:-$root/build}"
out="${QRV_FUZZ_DIR:-$build/fuzz-device-json}"
jobs="${QRV_FUZZ_JOBS:-${QRV_JOBS:-$(nproc)}}"
juce="${QRV_JUCE_MODULES:-/usr/share/juce/modules}"
mode="${1:-180}"
case "$mode" in build) ;; ''|*[!0-9]*) echo "usage: $0 [seconds|build]" >&2; exit 2;; esac

command -v clang++ >/dev/null || { echo "fuzz: clang++ not found (apt-get install clang libclang-rt-14-dev)" >&2; exit 2; }
start=$(date +%s)
mkdir -p "$out/obj" "$out/corpus" "$out/artifacts"

# The build's list of our sources, brought up to date.
QRV_BUILD_DIR="$build" bash "$root/scripts/build.sh" qrv_shared_code_sources >/dev/null
list="$build/qrv_shared_code_sources.txt"
[ -s "$list" ] || { echo "fuzz: the build wrote no source list ($list)" >&2; exit 1; }

compiler=(clang++)
[ "${CMAKE_CXX_COMPILER_LAUNCHER:-}" = ccache ] && command -v ccache >/dev/null && compiler=(ccache clang++)
flags=(-std=c++17 -g -O1 -fno-omit-frame-pointer
       -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -DNDEBUG=1 -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1
       -DJUCE_USE_CURL=0 -DJUCE_WEB_BROWSER=0 -DJUCE_MODULE_AVAILABLE_juce_core=1
       -I"$juce" -I"$root/source" -I"$root/modules")

# header -> the sources of the list that include it first
declare -A implementers=()
while IFS= read -r source; do
    [ -n "$source" ] || continue
    first="$(grep -m1 -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$source" | sed -E 's/.*"([^"]+)".*/\1/' || true)"
    [ -n "$first" ] && implementers["$first"]+="$source"$'\n'
done <"$list"

# Our headers a source includes, directly or not, as written in an include
# ("link/UdpStreamHub.h"): relative to source/ or modules/.
project_headers() {
    clang++ "${flags[@]}" -MM -MT x "$1" | tr -d '\\' | tr ' ' '\n' |
        sed -n -E "s#^$root/(source|modules)/(.+\.h)\$#\2#p" | sort -u
}

target="$root/tools/fuzz/DeviceJsonFuzzTarget.cpp"
declare -A chosen=(["$target"]=1)
queue=("$target")
while [ "${#queue[@]}" -gt 0 ]; do
    current="${queue[0]}"; queue=("${queue[@]:1}")
    headers="$(project_headers "$current")" || { echo "fuzz: $current does not compile" >&2; exit 1; }
    while IFS= read -r header; do
        [ -n "$header" ] || continue
        while IFS= read -r source; do
            [ -n "$source" ] && [ -z "${chosen[$source]:-}" ] || continue
            chosen["$source"]=1
            queue+=("$source")
        done <<<"${implementers[$header]:-}"
    done <<<"$headers"
done
mapfile -t ours < <(printf '%s\n' "${!chosen[@]}" | sort)
sources=("$juce/juce_core/juce_core.cpp" "${ours[@]}")
echo "fuzz: sources: ${sources[*]#$root/}"

# Compiles a source when its object is missing or older than it, than this
# script or than any of our headers; JUCE's module takes a minute, ours seconds.
object_of() { echo "$out/obj/$(echo "$1" | sed 's|/|_|g').o"; }
compile() {
    local source="$1" object
    object="$(object_of "$1")"
    if [ ! -f "$object" ] || [ "$source" -nt "$object" ] || [ "$0" -nt "$object" ] || \
       [ -n "$(find "$root/source" "$root/modules" -name '*.h' -newer "$object" -print -quit)" ]; then
        "${compiler[@]}" "${flags[@]}" -c "$source" -o "$object.tmp" && mv "$object.tmp" "$object" \
            || touch "$out/obj/failed"
    fi
}

rm -f "$out/obj/failed"
for source in "${sources[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    compile "$source" &
done
wait
[ ! -e "$out/obj/failed" ] || { echo "fuzz: compiling failed" >&2; exit 1; }
objects=()
for source in "${sources[@]}"; do objects+=("$(object_of "$source")"); done

binary="$out/device_json_fuzzer"
clang++ "${flags[@]}" -fsanitize=fuzzer "${objects[@]}" -o "$binary" -lz -lpthread -ldl -lrt
echo "fuzz: built $binary in $(( $(date +%s) - start )) s"
[ "$mode" = "build" ] && exit 0

# No network but loopback: a namespace of the project's own.
exec "$root/scripts/in-netns.sh" "$binary" \
    -max_total_time="$mode" -max_len=65535 -timeout=10 -rss_limit_mb=2048 \
    -dict="$root/tools/fuzz/device_json.dict" \
    -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
    "$out/corpus" "$root/tools/fuzz/seeds"
