#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (release build with debug information, into
# build/ or $BUILD_DIR) and runs them one after the other; each prints its own figures.
#   bash scripts/bench.sh                     # every benchmark
#   bash scripts/bench.sh connected_session   # only those named (bench/<name>.cpp)
# Some take minutes: the card search about one, the memory of the connected session three
# (TRAVON_BENCH_MEMORY_SECONDS shortens it). CMAKE_BUILD_PARALLEL_LEVEL caps the build's jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for src in "$root"/bench/*.cpp; do
    names+=("$(basename "$src" .cpp)")
  done
fi
targets=()
for name in "${names[@]}"; do
  [ -f "$root/bench/$name.cpp" ] || { echo "no benchmark bench/$name.cpp" >&2; exit 2; }
  targets+=("bench_$name")
done
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
failed=()
for target in "${targets[@]}"; do
  echo "== $target"
  "$build/bench/$target" || failed+=("$target")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
