#!/usr/bin/env bash
# The refusal of a second run.sh session names what runs: the program with its own process id,
# started by run.sh (also where run.sh has become the program), and where it runs. A simulator on
# the session's link is found whichever runtime folder the shell that started it sees.
#   bash session_refusal_test.sh <source folder> <TravonSim>
set -uo pipefail
source "$1/scripts/session.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/travon-refusal-XXXXXX")
pids=()
# The login session's and the shared runtime folder's bases (/run/user/<uid>, /tmp) are the test's
# own: its simulators never meet the user's.
mkdir -m 700 "$work/session" "$work/shared"
export TRAVON_TEST_SESSION_BASE=$work/session TRAVON_TEST_SHARED_BASE=$work/shared
shared=$work/shared/travon-$EUID  # the runtime folder of a shell without XDG_RUNTIME_DIR
cleanup() {
  kill -9 "${pids[@]}" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A program named TravonMain that waits, and a script of that name, in folders of their own.
mkdir "$work/here" "$work/there" "$work/script"
cp /bin/sleep "$work/TravonMain"
mkfifo "$work/never"  # nobody writes it: the script waits in its open, without a child of its own
printf '#!/usr/bin/env bash\nread -r _ <"$0.never"\n' >"$work/script/TravonMain"
mv "$work/never" "$work/script/TravonMain.never"
chmod +x "$work/script/TravonMain"

# waits_for_program PID: until PID, or a child of PID, runs TravonMain.
waits_for_program() {
  local tries
  for ((tries = 0; tries < 1000; tries++)); do
    [ "$(cat "/proc/$1/comm" 2>/dev/null)" = TravonMain ] && return 0
    travon_child_named "$1" TravonMain >/dev/null && return 0
    sleep 0.01
  done
  fail "TravonMain did not start under $1"
}

# run.sh has become the program (a session on a port).
(cd "$work/here" && exec "$work/TravonMain" 600) </dev/null &
became=$!
pids+=("$became")
waits_for_program "$became"
printf 'run.sh %s\nport /dev/ttyUSB0\nprogram %s\n' "$became" "$became" >"$work/port-session"
said=$(travon_describe_session TravonMain "$work/port-session")
expected="another TravonMain session of this build runs (TravonMain, pid $became, started by run.sh in $work/here) on the port /dev/ttyUSB0"
[ "$said" = "$expected" ] || fail "run.sh became the program: '$said', not '$expected'"

# run.sh runs the program as its child, beside its simulator (a script here, run by its interpreter).
(cd "$work/there" && exec bash -c '"$0" & wait' "$work/script/TravonMain") </dev/null &
shell=$!
pids+=("$shell")
waits_for_program "$shell"
child=$(travon_child_named "$shell" TravonMain)
pids+=("$child")
printf 'run.sh %s\nsimulator 4711 /run/user/1000/travon-1000/TravonMain.bus\n' "$shell" >"$work/sim-session"
said=$(travon_describe_session TravonMain "$work/sim-session")
expected="another TravonMain session of this build runs (TravonMain, pid $child, started by run.sh, pid $shell, in $work/there), with its simulator (TravonSim, pid 4711) on /run/user/1000/travon-1000/TravonMain.bus"
[ "$said" = "$expected" ] || fail "run.sh started the program: '$said', not '$expected'"
# A simulator started by hand in a shell without XDG_RUNTIME_DIR on the link that a session in a
# desktop terminal (XDG_RUNTIME_DIR set) would take.
mkdir -m 700 "$work/desktop"
link=$(XDG_RUNTIME_DIR=$work/desktop travon_runtime_folder)/TravonMain.bus
env -u XDG_RUNTIME_DIR "$2" --link "$link" --card Dun01:0x20 </dev/null >"$work/sim.log" 2>&1 &
sim=$!
pids+=("$sim")
for ((tries = 0; tries < 1000; tries++)); do
  [ "$(travon_simulator_on "$shared" "$link")" = "$sim" ] && break
  kill -0 "$sim" 2>/dev/null || fail "the simulator did not start: $(cat "$work/sim.log")"
  sleep 0.01
done
found=$(XDG_RUNTIME_DIR=$work/desktop travon_simulator_anywhere "$link") ||
  fail "a session with XDG_RUNTIME_DIR does not find the simulator started without it on its link"
[ "$found" = "$sim" ] || fail "found $found, not the simulator $sim"
echo "ok"
