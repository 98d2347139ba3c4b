#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (release build with debug information, into
# build/ or $BUILD_DIR) and runs them one after the other; each prints its own figures.
#   bash scripts/bench.sh                     # every benchmark
#   bash scripts/bench.sh connected_session   # only those named (bench/<name>.cpp or bench/<name>.sh)
# Some take minutes: the card search about one, the memory of the connected session three
# (TRAVON_BENCH_MEMORY_SECONDS shortens it), the start of run.sh from a fresh clone with the full
# build beside it several. CMAKE_BUILD_PARALLEL_LEVEL caps the build's jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for src in "$root"/bench/*.cpp "$root"/bench/*.sh; do
    name=${src##*/}
    names+=("${name%.*}")
  done
fi
targets=() scripts=()
for name in "${names[@]}"; do
  if [ -f "$root/bench/$name.cpp" ]; then
    targets+=("bench_$name")
  elif [ -f "$root/bench/$name.sh" ]; then
    scripts+=("$name")
  else
    echo "no benchmark bench/$name.cpp or bench/$name.sh" >&2
    exit 2
  fi
done
[ ${#targets[@]} -eq 0 ] || BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
  echo "== $target"
  QT_QPA_PLATFORM=offscreen "$build/bench/$target" || failed+=("$target")
done
for name in "${scripts[@]}"; do
  echo "== bench/$name.sh"
  bash "$root/bench/$name.sh" || failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
