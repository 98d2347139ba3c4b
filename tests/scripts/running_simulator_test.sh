#!/usr/bin/env bash
# run.sh finds the simulator that runs with a link (so a second session of a program is refused
# instead of sharing the first one's simulator), and no longer once it has ended, also when it was
# killed and left its link and registration behind.
#   bash running_simulator_test.sh <source folder> <TravonSim>
set -uo pipefail
source "$1/scripts/runtime_folder.sh"
sim=$2
export XDG_RUNTIME_DIR TRAVON_TEST_SESSION_BASE TRAVON_TEST_SHARED_BASE
XDG_RUNTIME_DIR=$(mktemp -d)
# The login session's and the shared runtime folder's bases are the test's own too.
TRAVON_TEST_SESSION_BASE=$XDG_RUNTIME_DIR/session TRAVON_TEST_SHARED_BASE=$XDG_RUNTIME_DIR/shared
mkdir -m 700 "$TRAVON_TEST_SESSION_BASE" "$TRAVON_TEST_SHARED_BASE"
pids=()
trap 'kill -9 "${pids[@]}" 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

dir=$(travon_runtime_folder) || fail "no runtime folder"
main=$dir/TravonMain.bus
"$sim" --link "$main" --card Dun01:0x20 </dev/null >/dev/null 2>&1 &
pids+=($!)
first=$!
for _ in $(seq 100); do
  [ "$(travon_simulator_on "$dir" "$main")" = "$first" ] && break
  sleep 0.1
done
[ "$(travon_simulator_on "$dir" "$main")" = "$first" ] || fail "the running simulator was not found"
travon_simulator_on "$dir" "$dir/TravonConfig.bus" >/dev/null && fail "found for another link"

"$sim" --link "$dir/TravonConfig.bus" --card Vex02:0x30 </dev/null >/dev/null 2>&1 &
pids+=($!)
second=$!
for _ in $(seq 100); do
  [ "$(travon_simulator_on "$dir" "$dir/TravonConfig.bus")" = "$second" ] && break
  sleep 0.1
done
[ "$(travon_simulator_on "$dir" "$dir/TravonConfig.bus")" = "$second" ] || fail "the second simulator was not found"
[ "$(travon_simulator_on "$dir" "$main")" = "$first" ] || fail "the first one is no longer found"

kill -9 "$first"
wait "$first" 2>/dev/null
travon_simulator_on "$dir" "$main" >/dev/null && fail "a killed simulator is still found"
kill "$second"
wait "$second" 2>/dev/null
travon_simulator_on "$dir" "$dir/TravonConfig.bus" >/dev/null && fail "an ended simulator is still found"
echo "ok"
