#!/usr/bin/env bash
# One run.sh session of a program per build, whichever runtime folder each shell sees: a second
# session of the same program, with another XDG_RUNTIME_DIR or none, stops, names the first one
# (its run.sh, and its simulator with its link, or its port) and changes nothing: the first
# session's demo model and log stay byte for byte, and no second simulator starts. The lock holds
# while the program runs on after run.sh's shell is gone, and in a --port session, where run.sh
# has become the program. Once the first session has ended, the next one starts.
#   bash session_lock_test.sh <source folder> <TravonSim>
set -uo pipefail
source "$(dirname "$0")/session_fixture.sh"

uid=$(id -u)
shared=/tmp/travon-$uid  # the runtime folder without XDG_RUNTIME_DIR
[ -e "$shared" ] && shared_was_there=1 || shared_was_there=0
cleanup() {
  fixture_cleanup
  # What a second session that was not refused may have made there (only when it was not there).
  [ "$shared_was_there" = 1 ] || rmdir "$shared" 2>/dev/null
}
trap cleanup EXIT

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
echo "ok"
