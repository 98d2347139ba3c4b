#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. CMAKE_BUILD_PARALLEL_LEVEL caps
# the build's jobs and CTEST_PARALLEL_LEVEL the tests that run at once (each one per core when unset).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 300
