#!/usr/bin/env bash
# Starts one of the three programs after installing what is missing and building it:
#   bash scripts/run.sh [TravonMain|TravonConfig|TravonLayout] [--port DEVICE]
# TravonMain is the default. Only the program (and the card simulator) is built; scripts/test.sh
# builds the rest. One session of each program runs at a time: a second one names the first and
# stops, changing nothing. The demo model is put beside the programs, a copy for each program
# that uses the bus: TravonMain's is build/bin/Demo/Demo.INI, TravonConfig's
# build/bin/ConfigDemo/Demo.INI, and a session changes only its own program's copy.
# Without --port the card simulator serves the demo model's cards on a pseudo-terminal, the
# program's demo model's interface port points at it, and this terminal becomes the simulator's
# console (type "help" there); the program's own output goes to build/logs/. The simulator stops
# when the program ends. With --port (/dev/ttyUSB0, /dev/serial/by-id/...) the program's demo
# model's interface uses that adapter and no simulator is started.
set -euo pipefail

here=${0%/*}
[ "$here" != "$0" ] || here=.
root=$(cd "$here/.." && pwd)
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

source "$root/scripts/session.sh"
# Before anything else, so that a second session changes nothing, not even the build.
travon_claim_session "$build" "$program" "$port"
# The settings are checked before setup and build, which take minutes on a fresh clone. What
# needs setup's packages (xdpyinfo to ask an X display, Qt's Wayland plugin) is checked after it.
travon_desktop_check "$program" before-setup || exit 1
if [ -n "$port" ]; then
  [ "$program" = TravonLayout ] || travon_port_check "$port" || exit 1
elif [ "$program" != TravonLayout ]; then
  travon_runtime_folder >/dev/null || exit 1
fi
"$root/scripts/setup.sh" {travon_session_lock}<&-
travon_desktop_check "$program" || exit 1
targets=("$program")
[ "$program" = TravonLayout ] || [ -n "$port" ] || targets+=(TravonSim)
"$root/scripts/build.sh" "${targets[@]}" {travon_session_lock}<&-
travon_session "$root" "$build" "$program" "$port"
