#!/usr/bin/env bash
# One run.sh session of a program per build, whichever runtime folder each shell sees: a second
# session of the same program, with another XDG_RUNTIME_DIR or none, stops, names the first one
# (its run.sh, and its simulator with its link, or its port) and changes nothing: the first
# session's demo model and log stay byte for byte, and no second simulator starts. The lock holds
# while the program runs on after run.sh's shell is gone, and in a --port session, where run.sh
# has become the program. Once the first session has ended, the next one starts. A simulator
# started by hand on a session's link from a shell that sees another runtime folder stops the
# session too.
#   bash session_lock_test.sh <source folder> <TravonSim>
set -uo pipefail
source "$(dirname "$0")/session_fixture.sh"

uid=$(id -u)

mkdir -m 700 "$work/run1" "$work/run2"
demo=$(travon_demo_folder "$build/bin" TravonMain)
log=$build/logs/TravonMain.log

# expect_refused CASE RUNTIME [PORT] -- TEXT...: a second TravonMain session seeing RUNTIME stops
# with status 1 and says each TEXT; the demo model and the log are as they were, and the second
# session started no simulator.
expect_refused() {
  local case=$1 runtime=$2 port=""
  shift 2
  [ "$1" = -- ] || { port=$1; shift; }
  shift
  local before_demo before_log
  before_demo=$(fingerprint "$demo")
  before_log=$(fingerprint "$build/logs")
  rm -f "$state/TravonMain.pid"
  start_session "$case-second" "$runtime" TravonMain $port
  local second=$session_pid
  stopped_or_started() { ! kill -0 "$second" 2>/dev/null || program_started TravonMain; }
  wait_for stopped_or_started || fail "$case: the second session neither stopped nor started its program"
  local said
  said=$(cat "$work/$case-second.console")
  if program_started TravonMain; then
    local changed=""
    [ "$(fingerprint "$demo")" = "$before_demo" ] || changed+=" the demo model changed;"
    [ "$(fingerprint "$build/logs")" = "$before_log" ] || changed+=" the log changed;"
    fail "$case: the second session was not refused but started its program;$changed $said"
  fi
  wait "$second"
  local status=$?
  [ "$status" = 1 ] || fail "$case: the second session ended with status $status: $said"
  local text
  for text in "$@"; do
    [[ "$said" == *"$text"* ]] || fail "$case: the refusal does not say '$text': $said"
  done
  [ "$(fingerprint "$demo")" = "$before_demo" ] || fail "$case: the second session changed the demo model"
  [ "$(fingerprint "$build/logs")" = "$before_log" ] || fail "$case: the second session changed the log"
  # A simulator says on its console where it serves.
  [[ "$said" != *"TravonSim: "* ]] || fail "$case: the second session started a simulator: $said"
  return 0
}

# The first session runs on the simulator, with the runtime folder run1.
start_session first "$work/run1" TravonMain
first=$session_pid
first_program=$(program_pid TravonMain) || fail "the first session did not start its program: $(cat "$work/first.console")"
first_sim=$(travon_simulator_on "$work/run1/travon-$uid" "$work/run1/travon-$uid/TravonMain.bus") ||
  fail "the first session's simulator is not found"
running+=("$first_sim")
wait_for grep -q "TravonMain runs" "$log" || fail "the first program wrote nothing to its log"
named_first=("run.sh, pid $first" "TravonSim, pid $first_sim" "on $work/run1/travon-$uid/TravonMain.bus" "close that TravonMain first")
expect_refused other-folder "$work/run2" -- "${named_first[@]}"
expect_refused no-folder "" -- "${named_first[@]}"
expect_refused on-a-port "$work/run2" "$work/adapter" -- "${named_first[@]}"

# A session of another build in the same runtime folder: its simulator would take the first one's
# link. It is refused too, and changes nothing of its own build either.
session_build=$work/build2
mkdir -p "$session_build"
cp -a "$build/bin" "$session_build/"
other_demo=$(fingerprint "$session_build")
start_session other-build "$work/run1" TravonMain
wait "$session_pid"
status=$?
said=$(cat "$work/other-build.console")
[ "$status" = 1 ] || fail "other-build: the session ended with status $status: $said"
[[ "$said" == *"a simulator (TravonSim, pid $first_sim) runs on $work/run1/travon-$uid/TravonMain.bus"* ]] ||
  fail "other-build: the refusal does not name the first simulator: $said"
[ "$(fingerprint "$session_build" | grep -v "/sessions/")" = "$other_demo" ] || fail "other-build: its build changed"
unset session_build

# run.sh's shell is gone; the program runs on, and so does the lock.
kill -9 "$first"
wait "$first" 2>/dev/null
expect_refused shell-gone "" -- "${named_first[@]}"
touch "$state/stop"
wait_for eval '! kill -0 '"$first_program"' 2>/dev/null' || fail "the first program did not end"
kill "$first_sim"
rm -f "$state/stop" "$state/TravonMain.pid"

# A session on a port: run.sh has become the program, which holds the lock.
touch "$work/adapter"
start_session port "$work/run1" TravonMain "$work/adapter"
on_port=$session_pid
[ "$(program_pid TravonMain)" = "$on_port" ] || fail "the port session's program is not run.sh's process"
expect_refused port-first "$work/run2" -- "TravonMain, pid $on_port, started by run.sh" "on the port $work/adapter" "close that TravonMain first"
end_session "$on_port" port

# Once the first has ended, the next session starts.
start_session next "" TravonMain "$work/adapter"
program_pid TravonMain >/dev/null || fail "no session starts after the first has ended: $(cat "$work/next.console")"
end_session "$session_pid" next

# A simulator started by hand on the link a session takes, in a shell that sees another runtime
# folder than the session's: the session is refused and names it, whichever of the two has
# XDG_RUNTIME_DIR. expect_by_hand CASE HAND SESSION LINK: the simulator by hand sees HAND as
# XDG_RUNTIME_DIR ("" for none), the session SESSION, and LINK is the session's link.
registered_as() { [ "$(travon_simulator_on "$1" "$2")" = "$3" ]; }
expect_by_hand() {
  local case=$1 hand_runtime=$2 session_runtime=$3 link=$4
  local environment=(-u XDG_RUNTIME_DIR) registered=$TRAVON_TEST_SHARED_BASE/travon-$uid
  [ -z "$hand_runtime" ] || { environment=("XDG_RUNTIME_DIR=$hand_runtime"); registered=$hand_runtime/travon-$uid; }
  env "${environment[@]}" "$sim" --link "$link" --card Dun01:0x20 </dev/null >"$work/$case-hand.log" 2>&1 &
  local hand=$!
  running+=("$hand")
  wait_for registered_as "$registered" "$link" "$hand" ||
    fail "$case: the simulator started by hand does not run: $(cat "$work/$case-hand.log")"
  expect_refused "$case" "$session_runtime" -- "a simulator (TravonSim, pid $hand) runs on $link"
  kill "$hand"
  wait "$hand" 2>/dev/null
}
# By hand without XDG_RUNTIME_DIR (`su -`; registered in the shared folder), the session in a
# desktop terminal.
expect_by_hand by-hand-without "" "$work/run2" "$work/run2/travon-$uid/TravonMain.bus"
# By hand in a desktop terminal (registered in the login session's folder), the session without.
expect_by_hand by-hand-desktop "$TRAVON_TEST_SESSION_BASE" "" "$TRAVON_TEST_SHARED_BASE/travon-$uid/TravonMain.bus"
echo "ok"
