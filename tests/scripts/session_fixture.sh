# Sourced by the tests of run.sh's sessions: a scratch folder, a build whose programs are stand-ins
# beside the real card simulator, and sessions run as run.sh runs them (scripts/session.sh).
#   source session_fixture.sh <source folder> <TravonSim>
# A stand-in program lists its descriptors in $state/<program>.fds, writes its process id to
# $state/<program>.pid and then, as TRAVON_TEST_END says: "wait" (the default) prints
# "<program> runs" and runs until the file $state/stop exists; "failed" prints three lines and
# ends with status 3; "killed" kills itself with SIGKILL without printing anything.
source_dir=$1
sim=$2
work=$(mktemp -d)
state=$work/state
build=$work/build
mkdir -p "$state" "$build/bin"
export TRAVON_TEST_STATE=$state
# The login session's and the shared runtime folder's bases (/run/user/<uid>, /tmp) are the test's
# own: the sessions, and the simulators they start, never meet the user's.
mkdir -m 700 "$work/session" "$work/shared"
export TRAVON_TEST_SESSION_BASE=$work/session TRAVON_TEST_SHARED_BASE=$work/shared
# The sessions and simulators that may still run; the clean-up ends them.
running=()
fixture_cleanup() {
  touch "$state/stop"
  local pid
  for pid in "${running[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  [ ${#running[@]} -eq 0 ] || kill -9 "${running[@]}" 2>/dev/null
  rm -rf "$work"
}
trap fixture_cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to 30 s for a command to succeed.
wait_for() {
  for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
  return 1
}

ln -s "$(realpath "$sim")" "$build/bin/TravonSim"
for program in TravonMain TravonConfig TravonLayout; do
  cat >"$build/bin/$program" <<'PROGRAM'
#!/usr/bin/env bash
name=${0##*/}
for fd in /proc/$$/fd/*; do
  printf '%s %s\n' "${fd##*/}" "$(readlink "$fd")"
done >"$TRAVON_TEST_STATE/$name.fds"
echo $$ >"$TRAVON_TEST_STATE/$name.pid.new" && mv "$TRAVON_TEST_STATE/$name.pid.new" "$TRAVON_TEST_STATE/$name.pid"
case ${TRAVON_TEST_END:-wait} in
  killed) kill -9 $$ ;;
  failed) printf 'first line\nsecond line\nlast line\n'; exit 3 ;;
esac
echo "$name runs (pid $$)"
for _ in $(seq 1200); do [ -e "$TRAVON_TEST_STATE/stop" ] && exit 0; sleep 0.1; done
exit 1
PROGRAM
  chmod +x "$build/bin/$program"
done

source "$source_dir/scripts/session.sh"
# Every runtime folder a session looks in is the test's own.
while IFS= read -r folder; do
  [[ $folder == "$work/"* ]] || fail "a session would look in $folder"
done < <(unset XDG_RUNTIME_DIR; travon_runtime_folders)

# start_session NAME RUNTIME PROGRAM [PORT] runs a session of PROGRAM as run.sh does, in the
# background, seeing RUNTIME as XDG_RUNTIME_DIR ("" for none); its terminal output goes to
# $work/NAME.console, its input comes from $console_in (/dev/null when unset). The build is
# $session_build ($build when unset). The session's process id is in session_pid.
start_session() {
  local name=$1 runtime=$2
  shift 2
  local environment=(-u XDG_RUNTIME_DIR)
  [ -z "$runtime" ] || environment=("XDG_RUNTIME_DIR=$runtime")
  env "${environment[@]}" bash -c 'source "$1/scripts/session.sh"; travon_session "$1" "$2" "${@:3}"' _ \
    "$source_dir" "${session_build:-$build}" "$@" <"${console_in:-/dev/null}" >"$work/$name.console" 2>&1 &
  session_pid=$!
  running+=("$session_pid")
}

# The program's process id once it runs (status 1 when it does not within 30 s).
program_started() { [ -s "$state/$1.pid" ]; }
program_pid() { wait_for program_started "$1" && cat "$state/$1.pid"; }

# Lets the waiting programs end and waits for the session PID to end; fails when it ends badly.
end_session() {
  touch "$state/stop"
  wait "$1" || fail "the session ended with status $?: $(cat "$work/$2.console")"
  rm -f "$state/stop" "$state"/*.pid
}

# A fingerprint of every file below the folders named: name, size and content.
fingerprint() { find "$@" -type f -print0 | sort -z | xargs -0 sha256sum; }
