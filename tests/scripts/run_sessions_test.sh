#!/usr/bin/env bash
# Two run.sh sessions of different programs, a TravonMain and a TravonConfig, each drive their own
# simulator, whichever starts first: each program's demo model names its own session's simulator
# link, and a request written to that port reaches that session's simulator and not the other.
# The sessions are run.sh's own (scripts/session.sh) with the real demo model and the real card
# simulator; the two programs are stand-ins that run until the test lets them end.
#   bash run_sessions_test.sh <source folder> <TravonSim>
set -uo pipefail
source_dir=$1
sim=$2
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run TRAVON_TEST_STATE
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The sessions and simulators of the case that runs; a failed case leaves them to the clean-up.
running=()
cleanup() {
  [ -n "${TRAVON_TEST_STATE:-}" ] && touch "$TRAVON_TEST_STATE/stop"
  for pid in "${running[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  [ ${#running[@]} -eq 0 ] || kill -9 "${running[@]}" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to 30 s for a command to succeed.
wait_for() {
  for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
  return 1
}

# The build a session runs: the real simulator, and for each program a stand-in that says it runs
# and ends when the test lets it.
make_build() {
  mkdir -p "$1/bin"
  ln -s "$(realpath "$sim")" "$1/bin/TravonSim"
  for program in TravonMain TravonConfig; do
    cat >"$1/bin/$program" <<'EOF'
#!/usr/bin/env bash
touch "$TRAVON_TEST_STATE/${0##*/}.runs"
for _ in $(seq 1200); do [ -e "$TRAVON_TEST_STATE/stop" ] && exit 0; sleep 0.1; done
exit 1
EOF
    chmod +x "$1/bin/$program"
  done
}

# The port that a demo model's interface names.
demo_port() { sed -n 's/^Com=\([^\r]*\)\r\?$/\1/p' "$1"; }

# The process id of the running simulator whose link is $1.
simulator_of() { travon_simulator_on "$run_dir" "$1"; }

console_shows() { grep -qF "$2" "$1"; }

source "$source_dir/scripts/session.sh"
run_dir=$(travon_runtime_folder) || fail "no runtime folder"

# Runs the two sessions, the first named program first, and checks each drives its own simulator.
sessions_in_order() {
  local first=$1 second=$2 case_dir=$work/$1-first
  local build=$case_dir/build
  TRAVON_TEST_STATE=$case_dir/state
  mkdir -p "$TRAVON_TEST_STATE"
  make_build "$build"
  declare -A session console
  for program in "$first" "$second"; do
    console[$program]=$case_dir/$program.console
    bash -c 'source "$1/scripts/session.sh"; travon_session "$1" "$2" "$3"' _ "$source_dir" "$build" "$program" \
      </dev/null >"${console[$program]}" 2>&1 &
    session[$program]=$!
    running+=($!)
    wait_for test -e "$TRAVON_TEST_STATE/$program.runs" || fail "$first first: the $program session did not start its program: $(cat "${console[$program]}")"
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

  touch "$TRAVON_TEST_STATE/stop"
  for program in "$first" "$second"; do
    wait "${session[$program]}" || fail "$first first: the $program session ended with $?: $(cat "${console[$program]}")"
  done
  for program in TravonMain TravonConfig; do
    simulator_of "$run_dir/$program.bus" >/dev/null && fail "$first first: $program's simulator runs on after its session"
  done
  running=()
  return 0
}

sessions_in_order TravonMain TravonConfig
sessions_in_order TravonConfig TravonMain
echo "ok"
