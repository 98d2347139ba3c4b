#!/usr/bin/env bash
# Starts one of the three programs after installing what is missing and building:
#   bash scripts/run.sh [TravonMain|TravonConfig|TravonLayout] [--port DEVICE]
# TravonMain is the default. The demo model is put beside the programs (build/bin/Demo).
# Without --port the card simulator serves the demo model's cards on a pseudo-terminal, the demo
# model's interface port points at it, and this terminal becomes the simulator's console (type
# "help" there); the program's own output goes to build/logs/. The simulator stops when the
# program ends. With --port (/dev/ttyUSB0, /dev/serial/by-id/...) the demo model's interface uses
# that adapter and no simulator is started.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
program=TravonMain
port=""

# The comment block at the top of this file, without its "# ".
usage() {
  awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"
}

while [ $# -gt 0 ]; do
  case "$1" in
    TravonMain|TravonConfig|TravonLayout) program=$1 ;;
    --port) [ $# -ge 2 ] || { echo "run.sh: --port needs a device" >&2; exit 2; }; port=$2; shift ;;
    --port=*) port=${1#--port=} ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run.sh: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

bin=$build/bin
if [ ! -x "$bin/$program" ]; then
  echo "run.sh: $bin/$program was not built" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no desktop session (DISPLAY and WAYLAND_DISPLAY are empty); $program needs one" >&2
  exit 1
fi

# The demo model beside the programs, where their open dialogs start. Files the user changed
# since (newer than the committed ones) are kept.
demo=$bin/Demo
mkdir -p "$demo"
cp -u "$root"/models/Demo/* "$demo/"
ini=$demo/Demo.INI

# Points the demo model's interface at a device (the line "Com=" of its one interface section).
set_port() {
  local escaped
  escaped=$(printf '%s' "$1" | sed 's/[\\|&]/\\&/g')
  sed -i "s|^Com=[^\r]*|Com=$escaped|" "$ini"
}

if [ -n "$port" ]; then
  if [ ! -e "$port" ]; then
    echo "run.sh: $port does not exist; is the adapter plugged in? (ls /dev/ttyUSB* /dev/serial/by-id/)" >&2
    exit 1
  fi
  if [ ! -r "$port" ] || [ ! -w "$port" ]; then
    echo "run.sh: no permission to open $port; add yourself to its group and log in again:" >&2
    echo "    sudo usermod -aG $(stat -c %G "$port") $USER" >&2
    exit 1
  fi
  set_port "$port"
  echo "run.sh: the demo model's interface uses $port"
  exec "$bin/$program"
fi

if [ "$program" = TravonLayout ]; then
  exec "$bin/$program"  # the layout editor does not use the bus
fi

# The simulator's link goes into the user's own runtime folder (refused when it is not).
source "$root/scripts/runtime_folder.sh"
run_dir=$(travon_runtime_folder) || exit 1
link=$run_dir/$program.bus
if other=$(travon_simulator_on "$run_dir" "$link"); then
  echo "run.sh: another $program session runs, with its simulator (TravonSim, pid $other) on $link;" \
    "close that $program first, or name a port with --port" >&2
  exit 1
fi
logs=$build/logs
mkdir -p "$logs"
log=$logs/$program.log

# The simulator reads this terminal: a background job of a script gets /dev/null as input unless
# it is handed the terminal explicitly.
exec 3<&0
"$bin/TravonSim" --link "$link" --model "$ini" <&3 &
sim_pid=$!
stop_simulator() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}
trap stop_simulator EXIT

# Ready once its registration names the link: a link left by an ended simulator does not count.
for _ in $(seq 100); do
  [ "$(travon_simulator_on "$run_dir" "$link")" = "$sim_pid" ] && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "run.sh: the simulator did not start" >&2; exit 1; }
  sleep 0.1
done
set_port "$link"
echo "run.sh: $program runs (its output goes to $log). Open $ini and switch its interface on."
echo "run.sh: this terminal is the simulator's console; type help. Close $program to end both."
status=0
"$bin/$program" </dev/null >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "run.sh: $program ended with status $status; the end of its output ($log):" >&2
  tail -n 20 "$log" >&2
fi
exit "$status"
