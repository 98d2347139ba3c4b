#!/usr/bin/env bash
# Starts one of the three programs after installing what is missing and building:
#   bash scripts/run.sh [TravonMain|TravonConfig|TravonLayout] [--port DEVICE]
# TravonMain is the default. The demo model is put beside the programs, a copy for each program
# that uses the bus: TravonMain's is build/bin/Demo/Demo.INI, TravonConfig's
# build/bin/ConfigDemo/Demo.INI, and a session changes only its own program's copy.
# Without --port the card simulator serves the demo model's cards on a pseudo-terminal, the
# program's demo model's interface port points at it, and this terminal becomes the simulator's
# console (type "help" there); the program's own output goes to build/logs/. The simulator stops
# when the program ends. With --port (/dev/ttyUSB0, /dev/serial/by-id/...) the program's demo
# model's interface uses that adapter and no simulator is started.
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

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no desktop session (DISPLAY and WAYLAND_DISPLAY are empty); $program needs one" >&2
  exit 1
fi

source "$root/scripts/session.sh"
travon_session "$root" "$build" "$program" "$port"
