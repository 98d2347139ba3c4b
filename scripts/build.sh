#!/usr/bin/env bash
# Builds the targets named, or everything, into build/ (or $BUILD_DIR):
#   bash scripts/build.sh [TARGET...]
# The folder is configured (Ninja; BUILD_TYPE, RelWithDebInfo by default) when it is not yet, or
# when BUILD_TYPE is given; after that Ninja runs CMake again by itself when a CMakeLists.txt or the
# set of sources changes. CMAKE_BUILD_PARALLEL_LEVEL jobs run at once, one per core when it is unset.
set -euo pipefail
here=${0%/*}
[ "$here" != "$0" ] || here=.
root=$(cd "$here/.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ] || [ -n "${BUILD_TYPE:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
# Ninja itself, not through cmake --build: a build with nothing to do is done sooner.
cd "$build"
exec ninja -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "$@"
