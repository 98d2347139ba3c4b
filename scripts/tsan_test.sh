#!/usr/bin/env bash
# Builds the test programs whose code runs on threads of its own (bus master and port threads,
# the card simulator, timetable scripts on the simulator, the main-thread executor) with
# ThreadSanitizer into build-tsan/ and runs them. A report fails the script: a data race, a use
# of an object another thread has let go, a lock-order inversion. The programs the tests start
# (the card simulator TravonSim, the bus program that ends through exit()) are built the same
# way and checked too: every process writes its reports into build-tsan/tsan-reports/.
#   bash scripts/tsan_test.sh [gtest filter]
# TSAN_BUILD_DIR names another build folder; CMAKE_BUILD_PARALLEL_LEVEL caps the build's jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TSAN_BUILD_DIR:-$root/build-tsan}

# ThreadSanitizer expects its own layout of the address space; under the address randomisation
# of some kernels its programs die at once ("unexpected memory mapping"). So the script runs
# itself, and with it every program it starts, without randomisation where it can.
if [ -z "${TRAVON_TSAN_NO_ASLR:-}" ] && [ "$(cat /proc/sys/kernel/randomize_va_space 2>/dev/null || echo 0)" != 0 ] &&
  setarch "$(uname -m)" -R true 2>/dev/null; then
  TRAVON_TSAN_NO_ASLR=1 exec setarch "$(uname -m)" -R "$BASH" "$0" "$@"
fi

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
programs=(test_bus test_simulator test_script test_core)
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${programs[@]}"

# The tests' temporary files go into the build's folder, as under CTest (cmake/test_temp_folder.cmake).
export TMPDIR=$build/test-tmp TEST_TMPDIR=$build/test-tmp
mkdir -p -m 1777 "$TMPDIR"
reports=$build/tsan-reports
rm -rf "$reports"
mkdir -p "$reports"
failed=()
for tests in "${programs[@]}"; do
  QT_QPA_PLATFORM=offscreen \
    TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp log_path=$reports/$tests" \
    "$build/tests/$tests" --gtest_filter="${1:-*}" || failed+=("$tests")
done
if compgen -G "$reports/*" >/dev/null; then
  cat "$reports"/* >&2
  echo "ThreadSanitizer reported the above (kept in $reports)" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
