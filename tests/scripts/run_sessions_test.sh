#!/usr/bin/env bash
# Two run.sh sessions of different programs, a TravonMain and a TravonConfig, each drive their own
# simulator, whichever starts first: each program's demo model names its own session's simulator
# link, and a request written to that port reaches that session's simulator and not the other.
# The sessions are run.sh's own (scripts/session.sh) with the real demo model and the real card
# simulator; the two programs are stand-ins that run until the test lets them end.
#   bash run_sessions_test.sh <source folder> <TravonSim>
set -uo pipefail
source "$(dirname "$0")/session_fixture.sh"

run_dir_base=$work/run
mkdir -m 700 "$run_dir_base"
run_dir=$(XDG_RUNTIME_DIR=$run_dir_base travon_runtime_folder) || fail "no runtime folder"

# The port that a demo model's interface names.
demo_port() { sed -n 's/^Com=\([^\r]*\)\r\?$/\1/p' "$1"; }

# The process id of the running simulator whose link is $1.
simulator_of() { travon_simulator_on "$run_dir" "$1"; }

console_shows() { grep -qF "$2" "$1"; }

# Runs the two sessions, the first named program first, and checks each drives its own simulator.
sessions_in_order() {
  local first=$1 second=$2
  # Each order starts from demo models the sessions have not yet pointed anywhere.
  rm -rf "$(travon_demo_folder "$build/bin" TravonMain)" "$(travon_demo_folder "$build/bin" TravonConfig)"
  declare -A session console
  for program in "$first" "$second"; do
    console[$program]=$work/$first-first-$program.console
    start_session "$first-first-$program" "$run_dir_base" "$program"
    session[$program]=$session_pid
    wait_for program_started "$program" || fail "$first first: the $program session did not start its program: $(cat "${console[$program]}")"
  done
  local output=5
  declare -A pulse
  for program in TravonMain TravonConfig; do
    local ini port pid
    ini=$(travon_demo_folder "$build/bin" "$program")/Demo.INI
    port=$(demo_port "$ini")
    [ "$port" = "$run_dir/$program.bus" ] || fail "$first first: $program's demo model $ini names the port '$port'"
    pid=$(simulator_of "$port") || fail "$first first: no simulator runs on $port"
    running+=("$pid")
    [ "$(awk '/^PPid:/ { print $2 }' "/proc/$pid/status")" = "${session[$program]}" ] ||
      fail "$first first: the simulator on $program's port (pid $pid) is not its session's"
    # A pulse of one output of the switch card at $30, as a turnout button sends it.
    printf '!303%X0000\r' "$output" >"$port"
    pulse[$program]="TVex02 \$30: output $output pulsed"
    output=$((output + 1))
  done
  for program in TravonMain TravonConfig; do
    wait_for console_shows "${console[$program]}" "${pulse[$program]}" ||
      fail "$first first: $program's simulator did not get its request: $(cat "${console[$program]}")"
  done
  console_shows "${console[TravonMain]}" "${pulse[TravonConfig]}" && fail "$first first: TravonConfig's request reached TravonMain's simulator"
  console_shows "${console[TravonConfig]}" "${pulse[TravonMain]}" && fail "$first first: TravonMain's request reached TravonConfig's simulator"

  touch "$state/stop"
  for program in "$first" "$second"; do
    wait "${session[$program]}" || fail "$first first: the $program session ended with $?: $(cat "${console[$program]}")"
  done
  rm -f "$state/stop" "$state"/*.pid
  for program in TravonMain TravonConfig; do
    simulator_of "$run_dir/$program.bus" >/dev/null && fail "$first first: $program's simulator runs on after its session"
  done
  running=()
  return 0
}

sessions_in_order TravonMain TravonConfig
sessions_in_order TravonConfig TravonMain
echo "ok"
