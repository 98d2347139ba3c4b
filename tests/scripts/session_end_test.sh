#!/usr/bin/env bash
# What a run.sh session hands its programs, and what it says when its program ends.
# - The terminal run.sh was started from is the simulator's input, and nothing else of either: the
#   program holds no descriptor of it, the simulator only its input, and the simulator does not
#   hold the session's lock.
# - After an abnormal end the session says once how the program ended (the signal by name) and
#   shows the end of the program's output only when there is any; after a normal end it says
#   nothing about it.
#   bash session_end_test.sh <source folder> <TravonSim>
set -uo pipefail
source "$(dirname "$0")/session_fixture.sh"
mkdir -m 700 "$work/run"
uid=$(id -u)
link=$work/run/travon-$uid/TravonMain.bus

# The terminal: a file of its own, so every descriptor of it can be told by its path.
console_in=$work/terminal
: >"$console_in"
start_session descriptors "$work/run" TravonMain
session=$session_pid
program_pid TravonMain >/dev/null || fail "the program did not start: $(cat "$work/descriptors.console")"
simulator=$(travon_simulator_on "$work/run/travon-$uid" "$link") || fail "no simulator runs on $link"
running+=("$simulator")
grep " $console_in\$" "$state/TravonMain.fds" &&
  fail "the program holds the terminal run.sh was started from (descriptor and target above)"
simulator_fds=$(for fd in /proc/"$simulator"/fd/*; do printf '%s %s\n' "${fd##*/}" "$(readlink "$fd")"; done)
[ "$(grep " $console_in\$" <<<"$simulator_fds")" = "0 $console_in" ] ||
  fail "the simulator does not hold the terminal as its input alone: $simulator_fds"
grep " $build/sessions/" <<<"$simulator_fds" && fail "the simulator holds the session's lock"
end_session "$session" descriptors
unset console_in

# expect_end CASE STATUS SAID: a session whose program ends as CASE says (TRAVON_TEST_END) ends
# with STATUS, and its terminal shows SAID after its own two lines as the program starts, and
# nothing else but the simulator's lines.
expect_end() {
  local case=$1 status=$2 expected=$3
  TRAVON_TEST_END=$case start_session "$case" "$work/run" TravonMain
  wait "$session_pid"
  local ended=$?
  local said
  said=$(grep -v "^TravonSim: \|^Type help\|^run.sh: TravonMain runs (\|^run.sh: this terminal is" "$work/$case.console")
  [ "$ended" = "$status" ] || fail "$case: the session ended with status $ended: $said"
  [ "$said" = "$expected" ] || fail "$case: it says
$said
and not
$expected"
  rm -f "$state/stop" "$state"/*.pid
}
log=$build/logs/TravonMain.log
expect_end killed 137 "run.sh: TravonMain was ended by the signal SIGKILL (status 137); it wrote no output ($log is empty)."
expect_end failed 3 "run.sh: TravonMain ended with status 3; the end of its output ($log):
first line
second line
last line"
touch "$state/stop"
expect_end wait 0 ""
echo "ok"
