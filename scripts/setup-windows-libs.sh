#!/usr/bin/env bash
# Cross-builds the libraries Debian has no MinGW build of, as static
# libraries, from Debian's own source packages: the two JUCE's graphics
# module needs (libpng, libjpeg-turbo) and libdeflate for the embedded
# pictures. Runs once: later calls find the stamp and
# return at once. The cache folder is QRV_WINDOWS_LIBS (default below).
set -euo pipefail
prefix="${QRV_WINDOWS_LIBS:-/var/cache/velmorav2/mingw-w64-x86_64}"
root="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
stamp="$prefix/.built-libpng1.6-libjpeg-turbo-libdeflate"

[ -f "$stamp" ] && { echo "setup: Windows libraries present in $prefix"; exit 0; }

mkdir -p "$prefix"
# Several worktrees may run setup at once: one builds, the others wait.
exec 9>"$prefix.lock"
flock 9
[ -f "$stamp" ] && { echo "setup: Windows libraries present in $prefix"; exit 0; }

start=$(date +%s)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A source list of its own, so the machine's apt configuration stays as it is.
archive="$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)"
archive="${archive:-http://deb.debian.org/debian}"
echo "deb-src $archive bookworm main" >"$work/sources.list"
mkdir -p "$work/lists/partial"
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update -qq
mkdir -p "$work/src"
(cd "$work/src" && apt-get "${apt_options[@]}" source --download-only -qq libpng1.6 libjpeg-turbo libdeflate)

unpack() { # package folder
    dpkg-source --no-check -x "$(ls "$work/src/$1"_*.dsc | head -n1)" "$work/$2" >/dev/null
}
unpack libpng1.6 libpng
unpack libjpeg-turbo libjpeg
unpack libdeflate libdeflate

cross_build() { # source folder, cmake options...
    local source="$1"; shift
    cmake -S "$source" -B "$source/build-mingw" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >"$source/configure.log" 2>&1 \
        || { cat "$source/configure.log"; exit 1; }
    cmake --build "$source/build-mingw" -j "${QRV_JOBS:-$(nproc)}" >"$source/build.log" 2>&1 \
        || { tail -50 "$source/build.log"; exit 1; }
    cmake --install "$source/build-mingw" >/dev/null
}

cross_build "$work/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
cross_build "$work/libjpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# libdeflate 1.14 builds with a Makefile: its library sources, compiled as they are.
(
    cd "$work/libdeflate"
    for source in lib/*.c lib/*/*.c; do
        x86_64-w64-mingw32-gcc-posix -O2 -Wall -I. -c "$source" -o "${source//\//_}.o" || exit 1
    done
    x86_64-w64-mingw32-ar rcs libdeflate.a ./*.o || exit 1
    install -m 644 libdeflate.a "$prefix/lib/" && install -m 644 libdeflate.h "$prefix/include/"
) >"$work/libdeflate.log" 2>&1 || { cat "$work/libdeflate.log"; exit 1; }

# JUCE's JPEG reader defines JPEG_INTERNALS and so includes jpegint.h.
install -m 644 "$work/libjpeg/jpegint.h" "$prefix/include/"
# JUCE includes jpeglib.h inside a namespace of its own and names
# <namespace>::boolean; the Windows jconfig.h skips that typedef when
# windows.h came first. It is unsigned char either way.
sed -i "s|^#ifndef __RPCNDR_H__.*$|#if 1 /* boolean is always declared here */|" "$prefix/include/jconfig.h"
grep -q "^#if 1 /\* boolean" "$prefix/include/jconfig.h" || { echo "setup: jconfig.h not as expected" >&2; exit 1; }

touch "$stamp"
echo "setup: Windows libraries built in $(( $(date +%s) - start )) s into $prefix"
