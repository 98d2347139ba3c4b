#!/usr/bin/env bash
# Builds the window tests of the control and the configuration program with AddressSanitizer
# (leak checks on) into build-asan/ and runs them: loading, unloading, freeing the live controls
# and card dialogs, closing during a card search, loading a model under the open dispatcher
# windows and shutting down, and a message box whose window goes while it is open, must touch no
# freed memory and leak nothing.
#   bash scripts/asan_test.sh [gtest filter]
# ASAN_BUILD_DIR names another build folder; CMAKE_BUILD_PARALLEL_LEVEL caps the build's jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ASAN_BUILD_DIR:-$root/build-asan}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-fsanitize=address -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target test_control test_config test_dispatcher_gui test_core_gui
# The tests' temporary files go into the build's folder, as under CTest (cmake/test_temp_folder.cmake).
export TMPDIR=$build/test-tmp TEST_TMPDIR=$build/test-tmp
mkdir -p -m 1777 "$TMPDIR"
for tests in test_control test_config test_dispatcher_gui test_core_gui; do
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    "$build/tests/$tests" --gtest_filter="${1:-*}"
done
