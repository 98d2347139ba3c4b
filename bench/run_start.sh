#!/usr/bin/env bash
# How long `bash scripts/run.sh` takes until TravonMain's first window shows, with the packages
# present: from a fresh clone (the session builds what it runs), and at later starts, set against
# the program started by hand, so that the difference is run.sh's own part (the package and build
# checks, the simulator, the demo model). For comparison, the full build of a fresh clone (the
# tests and benchmarks too), as scripts/test.sh builds it.
#   bash bench/run_start.sh [--no-full-build] [--later N]
# The clones are of this repository's committed state (HEAD), in a temporary folder (TMPDIR) that
# is removed at the end; nothing uses a compiler cache. It runs on a virtual display of its own
# (tests/scripts/on_virtual_display.sh). CMAKE_BUILD_PARALLEL_LEVEL caps the builds' jobs. Run it
# on a quiet machine: it measures wall-clock time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${TRAVON_BENCH_DISPLAY:-}" ]; then
  TRAVON_BENCH_DISPLAY=1 exec bash "$root/tests/scripts/on_virtual_display.sh" bash "$0" "$@"
fi
# As on a desktop: the programs choose their platform, and run.sh checks the display.
unset QT_QPA_PLATFORM
full_build=1
later=5
while [ $# -gt 0 ]; do
  case $1 in
    --no-full-build) full_build=0 ;;
    --later) later=$2; shift ;;
    *) echo "run_start.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

work=$(mktemp -d)
started=()
cleanup() {
  [ ${#started[@]} -eq 0 ] || kill "${started[@]}" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
unset CMAKE_CXX_COMPILER_LAUNCHER
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# Seconds since START (an EPOCHREALTIME), to the millisecond.
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'; }

# first_window START PID: waits until a window of TravonMain shows, as long as PID runs, and prints
# the seconds since START. Status 1 when PID ends first.
first_window() {
  while ! xdotool search --onlyvisible --classname '^TravonMain$' >/dev/null 2>&1; do
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.01
  done
  since "$1"
}

# The TravonMain whose window shows.
shown_program() { xdotool search --onlyvisible --classname '^TravonMain$' getwindowpid 2>/dev/null | head -n 1; }

# The processor time (user and system, in seconds) of the children this shell has waited for.
children_cpu() {
  times >"$work/times.$BASHPID"  # in this shell: a pipeline would ask a new process
  awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); total += t[1] * 60 + t[2] }
    printf "%.1f", total
  }' "$work/times.$BASHPID"
}

# run_once CLONE LABEL COMMAND...: starts COMMAND in CLONE, prints the seconds to the first
# window, then ends the program (SIGTERM) and waits for COMMAND to end. With CPU set, it adds the
# processor time COMMAND took, all told.
run_once() {
  local clone=$1 label=$2
  shift 2
  local start=$EPOCHREALTIME
  (cd "$clone" && exec "$@") </dev/null >"$work/$label.out" 2>&1 &
  local pid=$!
  started+=("$pid")
  local seconds
  seconds=$(first_window "$start" "$pid") || {
    echo "run_start.sh: $label: no window; its output:" >&2
    cat "$work/$label.out" >&2
    exit 1
  }
  local program
  program=$(shown_program)
  kill -TERM "$program"
  wait "$pid" || true
  unset 'started[-1]'
  printf '%s' "$seconds"
  [ -z "${CPU:-}" ] || { printf ' '; children_cpu; }
  echo
}

# The number of build steps in Ninja's output FILE.
steps() { grep -o '^\[[0-9]*/[0-9]*\]' "$1" | tail -n 1 | tr -d '[]' | cut -d/ -f2; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "== run.sh to TravonMain's first window ($jobs build jobs, $(nproc) cores, load $(cut -d" " -f1-3 /proc/loadavg))"
git clone -q "$root" "$work/clone"
read -r first first_cpu < <(CPU=1 run_once "$work/clone" first bash scripts/run.sh)
echo "from a fresh clone: ${first} s ($(steps "$work/first.out") build steps, ${first_cpu} s of processor time)"
for i in $(seq "$later"); do
  run_once "$work/clone" "later$i" bash scripts/run.sh >>"$work/later"
  run_once "$work/clone" "direct$i" build/bin/TravonMain >>"$work/direct"
done
later_s=$(median <"$work/later") direct_s=$(median <"$work/direct")
echo "later start: ${later_s} s; TravonMain started by hand: ${direct_s} s; run.sh's own part:" \
  "$(awk -v a="$later_s" -v b="$direct_s" 'BEGIN { printf "%.3f", a - b }') s (medians of $later)"

if [ "$full_build" = 1 ]; then
  git clone -q "$root" "$work/full"
  full=$(
    start=$EPOCHREALTIME
    (cd "$work/full" && bash scripts/build.sh) >"$work/full.out" 2>&1
    since "$start"
    printf ' '
    children_cpu  # not in a subshell of its own, which would count no children
  )
  read -r full_s full_cpu <<<"$full"
  echo "full build of a fresh clone: ${full_s} s ($(steps "$work/full.out") build steps, ${full_cpu} s of processor time)"
fi
echo "(load at the end: $(cut -d" " -f1-3 /proc/loadavg))"
