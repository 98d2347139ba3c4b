# Sourced by the tests that start the real programs on the virtual display of on_virtual_display.sh.
# The programs write beside themselves (the first model, Modell1, at the first start): each test
# runs copies of them in a folder of its own, so tests that run at once and the build's bin folder
# never meet. The programs get a runtime folder and a home of the test's own as well. Everything
# the test starts ends with it, and its folder goes, also when the test fails.
# xdotool and xwininfo come from the project's setup; without them the test is skipped (status 77).
set -uo pipefail
for tool in xdotool xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "no $tool: skipped"
    exit 77
  fi
done
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run the test through on_virtual_display.sh" >&2; exit 2; }

# How long a start, an end or a connection may take before the test calls it a hang; only a
# safety net, however loaded the machine.
bound=120
work=$(mktemp -d)
started=()  # every process the test started
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run" "$work/home" "$work/session" "$work/shared"
mkdir "$work/bin"
export XDG_RUNTIME_DIR=$work/run HOME=$work/home
# The login session's and the shared runtime folder's bases (/run/user/<uid>, /tmp) too.
export TRAVON_TEST_SESSION_BASE=$work/session TRAVON_TEST_SHARED_BASE=$work/shared
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME

# copy_program PATH puts a copy of the program at PATH into the test's own bin folder and prints
# the copy's path.
copy_program() {
  cp "$1" "$work/bin/" || return 1
  printf '%s\n' "$work/bin/$(basename "$1")"
}

# wait_until COMMAND...: true once COMMAND succeeds, false after the bound.
wait_until() {
  local end=$((SECONDS + bound))
  while [ "$SECONDS" -lt "$end" ]; do
    "$@" && return 0
    sleep 0.05
  done
  "$@"
}

# running PID: the process has not ended (a child that ended and was not waited for has).
# Shell built-ins only: it is asked often.
running() {
  local stat state
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  state=${stat##*) }
  [ "${state%% *}" != Z ]
}

# window_of PID [NAME]: prints the first visible window of PID on the display, with NAME as a
# pattern of its title when given; false when there is none.
window_of() {
  local found
  if [ $# -ge 2 ]; then
    found=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n1)
  else
    found=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1)
  fi
  [ -n "$found" ] && printf '%s\n' "$found"
}

# viewable WINDOW: the window is mapped on the screen.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"; }

# catches PID SIGNAL: PID has a handler of its own for SIGNAL (a name such as TERM).
catches() {
  local mask number
  mask=$(awk '$1 == "SigCgt:" { print $2 }' "/proc/$1/status" 2>/dev/null)
  number=$(kill -l "$2")
  [ -n "$mask" ] && (( (16#$mask >> (number - 1)) & 1 ))
}

ended() { ! running "$1"; }

# wait_for_end PID waits until PID ends and sets status to how it ended: its exit status (128 + N
# after signal N), or "none" when it still ran at the bound (it is then killed). Not in a
# subshell: only the shell that started PID may wait for it.
wait_for_end() {
  if ! wait_until ended "$1"; then
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    status=none
    return
  fi
  wait "$1"
  status=$?
}
