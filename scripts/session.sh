# Sourced by run.sh: one session of a program on the demo model, once the programs are built.
#
# Each program that uses the bus has its own copy of the demo model beside the programs, where its
# open dialog reaches it, and a session changes only its own program's copy: two sessions of
# different programs never point each other's demo at their own simulator.
#   TravonMain   build/bin/Demo/Demo.INI        (its dialog starts in build/bin)
#   TravonConfig build/bin/ConfigDemo/Demo.INI  (its dialog starts in the current model's folder,
#                                                build/bin/Modell1 at first)
# TravonLayout does not use the bus; its session puts TravonMain's copy in place, and it opens
# either.
#
# One session of each program runs per build, whichever runtime folder each shell sees: a session
# holds a lock on build/sessions/<program> from before it changes anything until its program ends
# (the program inherits it, so it holds also when run.sh's shell is gone, and when run.sh has
# become the program). The file says what the session runs on, for a session that is refused.

travon_scripts=${BASH_SOURCE[0]%/*}
[ "$travon_scripts" != "${BASH_SOURCE[0]}" ] || travon_scripts=.
source "$travon_scripts/runtime_folder.sh"

# travon_demo_folder BIN PROGRAM prints the folder of PROGRAM's own demo model.
travon_demo_folder() {
  case "$2" in
    TravonConfig) printf '%s\n' "$1/ConfigDemo" ;;
    *) printf '%s\n' "$1/Demo" ;;
  esac
}

# travon_install_demo ROOT FOLDER puts the demo model of the repository ROOT into FOLDER. Files
# the user changed since (newer than the committed ones) are kept.
travon_install_demo() {
  [ -d "$2" ] || mkdir -p "$2"
  cp -u "$1"/models/Demo/* "$2/"
}

# travon_set_port INI DEVICE points the model's interface at DEVICE (the line "Com=" of its one
# interface section).
travon_set_port() {
  local escaped
  escaped=${2//\\/'\\'}
  escaped=${escaped//|/'\|'}
  escaped=${escaped//&/'\&'}
  sed -i "s|^Com=[^\r]*|Com=$escaped|" "$1"
}

# travon_permission_advice LISTING MODE OWNER GROUP GID prints what to tell a user who may not
# open a device, from its stat data: the listing and the octal mode (stat's %A and %a), the names
# of its owner and group and the group's number. A group is named only when joining it would let
# the user open the device: the group reads and writes it and is not root. A terminal of a user
# (group tty, opened by its owner) is named as that user's. Otherwise it says who may open it. The
# programs give the same advice (bus/permission_advice.cpp).
travon_permission_advice() {
  local listing=$1 mode=$((8#$2)) owner=$3 group=$4 gid=$5
  local group_opens=0
  (( (mode & 8#060) == 8#060 )) && group_opens=1
  if [ "$group_opens" = 1 ] && [ "$gid" != 0 ]; then
    printf 'add yourself to the group %s (sudo usermod -aG %s $USER) and log in again\n' "$group" "$group"
    return
  fi
  local change="; an administrator must change that, for example with a udev rule"
  if (( (mode & 8#006) == 8#006 )); then
    printf 'its mode lets everyone open it (%s %s %s), yet the system refuses it%s\n' "$listing" "$owner" "$group" "$change"
    return
  fi
  # A terminal (group tty) that its owner may open: that user's login or terminal window.
  if [ "$group" = tty ] && (( (mode & 8#600) == 8#600 )); then
    printf 'it is a terminal of the user %s (%s %s %s); only that user may open it\n' "$owner" "$listing" "$owner" "$group"
    return
  fi
  local who=""
  (( (mode & 8#600) == 8#600 )) && who=$owner
  [ "$group_opens" = 0 ] || who="${who:+$who and }the group $group"
  printf 'only %s may open it (%s %s %s)%s\n' "${who:-root}" "$listing" "$owner" "$group" "$change"
}

# travon_device_advice PATH: travon_permission_advice for the device at PATH. An owner or group
# without a name is given by number.
travon_device_advice() {
  local listing mode owner group gid uid
  read -r listing mode owner group gid uid < <(stat -L -c '%A %a %U %G %g %u' "$1")
  [ "$owner" != UNKNOWN ] || owner=$uid
  [ "$group" != UNKNOWN ] || group=$gid
  travon_permission_advice "$listing" "$mode" "$owner" "$group" "$gid"
}

# travon_port_check DEVICE returns 0 when DEVICE is there and the user may open it; otherwise it
# says why on stderr and returns 1.
travon_port_check() {
  if [ ! -e "$1" ]; then
    echo "run.sh: $1 does not exist; is the adapter plugged in? (ls /dev/ttyUSB* /dev/serial/by-id/)" >&2
    return 1
  fi
  if [ ! -r "$1" ] || [ ! -w "$1" ]; then
    echo "run.sh: no permission to open $1: $(travon_device_advice "$1")" >&2
    return 1
  fi
}

# travon_session ROOT BUILD PROGRAM [DEVICE] runs PROGRAM of BUILD/bin on its demo model from the
# repository ROOT. With DEVICE the demo model's interface uses that port. Without, a card simulator
# serves the demo model's cards on a link in the user's runtime folder, the demo model's interface
# uses that link, and this terminal is the simulator's console; the program's output goes to
# BUILD/logs/PROGRAM.log and the simulator stops when the program ends. Ends the shell with the
# program's status. The session's lock is taken first (unless travon_claim_session has taken it);
# a session that is refused changes nothing.
travon_session() {
  local root=$1 build=$2 program=$3 port=${4:-}
  local bin=$build/bin
  [ -n "${travon_session_lock:-}" ] || travon_claim_session "$build" "$program" "$port"
  if [ ! -x "$bin/$program" ]; then
    echo "run.sh: $bin/$program was not built" >&2
    exit 1
  fi
  local demo
  demo=$(travon_demo_folder "$bin" "$program")
  if [ "$program" = TravonLayout ]; then
    [ -z "$port" ] || echo "run.sh: TravonLayout does not use the bus; --port is not used" >&2
    travon_install_demo "$root" "$demo"
    travon_become_program "$bin/$program"
  fi
  local ini=$demo/Demo.INI

  if [ -n "$port" ]; then
    travon_port_check "$port" || exit 1
    travon_install_demo "$root" "$demo"
    travon_set_port "$ini" "$port"
    echo "run.sh: the demo model's interface ($ini) uses $port"
    travon_become_program "$bin/$program"
  fi

  # The simulator's link goes into the user's own runtime folder (refused when it is not). A
  # session of the same program from another build may have its simulator on that link, and so may
  # a simulator started by hand from a shell that sees another runtime folder.
  local run_dir link other
  run_dir=$(travon_runtime_folder) || exit 1
  link=$run_dir/$program.bus
  if other=$(travon_simulator_anywhere "$link"); then
    echo "run.sh: a simulator (TravonSim, pid $other) runs on $link, the link of this session's simulator:" \
      "that of a $program session of another build, or one started by hand; end it first, or name a port" \
      "with --port" >&2
    exit 1
  fi
  travon_install_demo "$root" "$demo"
  local logs=$build/logs
  [ -d "$logs" ] || mkdir -p "$logs"
  local log=$logs/$program.log

  # The simulator reads this terminal: a background job of a script gets /dev/null as input unless
  # its input is named. It gets no other descriptor of the terminal, and not the session's lock.
  "$bin/TravonSim" --link "$link" --model "$ini" <&0 {travon_session_lock}<&- &
  travon_sim_pid=$!
  trap travon_stop_simulator EXIT

  # Ready once its registration names the link: a link left by an ended simulator does not count.
  local tries
  for ((tries = 0; tries < 1500; tries++)); do
    [ "$(travon_simulator_on "$run_dir" "$link")" = "$travon_sim_pid" ] && break
    kill -0 "$travon_sim_pid" 2>/dev/null || { echo "run.sh: the simulator did not start" >&2; exit 1; }
    sleep 0.02
  done
  printf 'simulator %s %s\n' "$travon_sim_pid" "$link" >>"$travon_session_file"
  travon_set_port "$ini" "$link"
  echo "run.sh: $program runs (its output goes to $log). Open $ini and switch its interface on."
  echo "run.sh: this terminal is the simulator's console; type help. Close $program to end both."
  # The shell's own notice of a program ended by a signal goes nowhere; travon_report_end says it.
  local status=0
  { "$bin/$program" </dev/null >"$log" 2>&1; } 2>/dev/null || status=$?
  [ "$status" -eq 0 ] || travon_report_end "$program" "$status" "$log"
  exit "$status"
}

travon_stop_simulator() {
  kill "$travon_sim_pid" 2>/dev/null || true
  wait "$travon_sim_pid" 2>/dev/null || true
}

# travon_report_end PROGRAM STATUS LOG says on stderr, once, how PROGRAM ended (a status above 128
# is the signal that ended it), and shows the end of its output when LOG holds any.
travon_report_end() {
  local program=$1 status=$2 log=$3 how signal
  how="ended with status $status"
  if [ "$status" -gt 128 ] && signal=$(kill -l "$((status - 128))" 2>/dev/null); then
    how="was ended by the signal SIG$signal (status $status)"
  fi
  if grep -q '[^[:space:]]' "$log" 2>/dev/null; then
    echo "run.sh: $program $how; the end of its output ($log):" >&2
    tail -n 20 "$log" >&2
  else
    echo "run.sh: $program $how; it wrote no output ($log is empty)." >&2
  fi
}

# travon_claim_session BUILD PROGRAM [DEVICE] takes the lock of PROGRAM's session on BUILD for the
# rest of this shell's life and of the program it runs, or, while another session holds it, names
# that session on stderr and ends the shell with status 1. The lock's descriptor is
# travon_session_lock; whatever else the session starts must not inherit it (close it with
# {travon_session_lock}<&- on that command).
travon_claim_session() {
  local build=$1 program=$2 port=${3:-}
  travon_session_file=$build/sessions/$program
  if ! { { [ -d "$build/sessions" ] || mkdir -p "$build/sessions"; } && : >>"$travon_session_file" && exec {travon_session_lock}<"$travon_session_file"; } 2>/dev/null; then
    echo "run.sh: cannot write $travon_session_file: $program's session needs a build folder of yours" >&2
    exit 1
  fi
  if ! flock -n "$travon_session_lock"; then
    echo "run.sh: $(travon_describe_session "$program" "$travon_session_file"); close that $program first," \
      "then start this one again" >&2
    exit 1
  fi
  # What the session runs on, for one that is refused: its shell, then its port or, once it runs,
  # its simulator. Only added to, so a reader sees whole lines.
  {
    printf 'run.sh %s\n' "$BASHPID"
    [ -z "$port" ] || [ "$program" = TravonLayout ] || printf 'port %s\n' "$port"
  } >"$travon_session_file"
}

# travon_describe_session PROGRAM FILE: the running session that FILE describes, in words.
travon_describe_session() {
  local program=$1 key value shell="" became="" port="" sim="" link=""
  while IFS=' ' read -r key value; do
    case $key in
      run.sh) shell=$value ;;
      program) became=$value ;;
      port) port=$value ;;
      simulator) sim=${value%% *} link=${value#* } ;;
    esac
  done <"$2"
  local text="another $program session of this build runs" child place
  if [ -n "$shell" ] && [ ! -d "/proc/$shell" ]; then
    text+=" (its run.sh, pid $shell, has ended; its $program has not)"
  elif [ -n "$shell" ]; then
    place=$(travon_process_place "$shell")
    if [ "$became" = "$shell" ]; then
      text+=" ($program, pid $shell, started by run.sh${place:+ $place})"
    elif child=$(travon_child_named "$shell" "$program"); then
      text+=" ($program, pid $child, started by run.sh, pid $shell${place:+, $place})"
    else
      text+=" (run.sh, pid $shell${place:+, $place})"
    fi
  fi
  if [ -n "$sim" ]; then
    text+=", with its simulator (TravonSim, pid $sim) on $link"
  elif [ -n "$port" ]; then
    text+=" on the port $port"
  elif [ "$program" != TravonLayout ]; then
    text+=" and is still starting"
  fi
  printf '%s\n' "$text"
}

# travon_become_program PATH notes in the session's file that run.sh becomes the program, then
# does so (exec): a refused second session names the program by this process id.
travon_become_program() {
  printf 'program %s\n' "$BASHPID" >>"$travon_session_file"
  exec "$1"
}

# travon_process_place PID prints where the process PID runs, as "in FOLDER on TERMINAL", each part
# as far as /proc shows it (a process of another user's shows nothing).
travon_process_place() {
  local folder terminal text=""
  folder=$(readlink "/proc/$1/cwd" 2>/dev/null) && text="in $folder"
  if terminal=$(readlink "/proc/$1/fd/0" 2>/dev/null) && [[ $terminal == /dev/tty* || $terminal == /dev/pts/* ]]; then
    text+="${text:+ }on $terminal"
  fi
  printf '%s' "$text"
}

# travon_child_named PID PROGRAM prints the process id of PID's child that runs PROGRAM (by its
# name, or a script's by its command line); status 1 when it has none.
travon_child_named() {
  local stat line name fields pid arguments
  for stat in /proc/[0-9]*/stat; do
    { IFS= read -r line <"$stat"; } 2>/dev/null || continue
    read -ra fields <<<"${line##*) }"
    [ "${fields[1]:-}" = "$1" ] || continue
    pid=${stat#/proc/} pid=${pid%/stat}
    name=${line#*(} name=${name%)*}
    if [ "$name" != "${2:0:15}" ]; then
      arguments=()
      { mapfile -d '' -n 2 arguments <"/proc/$pid/cmdline"; } 2>/dev/null || continue
      case "${arguments[0]:-}/${arguments[1]:-}" in
        "$2"/* | */"$2"/* | */"$2" ) ;;  # the program, or a script of that name run by its interpreter
        *) continue ;;
      esac
    fi
    printf '%s\n' "$pid"
    return 0
  done
  return 1
}

# travon_desktop_check PROGRAM returns 0 when PROGRAM can open its windows on the desktop this shell
# names; otherwise it says why on stderr and returns 1. The programs run through Qt's xcb platform
# when DISPLAY is set (as native Wayland clients when that X server does not answer and
# WAYLAND_DISPLAY is set), and as native Wayland clients when only WAYLAND_DISPLAY is;
# QT_QPA_PLATFORM, when set, is the user's own choice and is left as it is. With "before-setup",
# only what needs no package of setup.sh's: an X display is asked only when xdpyinfo is there, and
# Qt's Wayland platform plugin is not looked for.
travon_desktop_check() {
  local program=$1 before_setup=0
  [ "${2:-}" != before-setup ] || before_setup=1
  [ -z "${QT_QPA_PLATFORM:-}" ] || return 0
  if [ -n "${DISPLAY:-}" ]; then
    if ! command -v xdpyinfo >/dev/null || timeout 10 xdpyinfo >/dev/null 2>&1; then
      return 0
    fi
    if [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "run.sh: the X display $DISPLAY (DISPLAY) does not answer, so $program could not open its windows;" \
        "start run.sh in a terminal of your desktop session" >&2
      return 1
    fi
    # The programs then go on to the Wayland display, as below.
  fi
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket=$WAYLAND_DISPLAY
    if [ "${socket#/}" = "$socket" ]; then
      if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        echo "run.sh: the Wayland display $WAYLAND_DISPLAY (WAYLAND_DISPLAY) lies in XDG_RUNTIME_DIR, which is" \
          "not set, so $program could not open its windows; start run.sh in a terminal of your desktop session" >&2
        return 1
      fi
      socket=$XDG_RUNTIME_DIR/$socket
    fi
    if [ ! -S "$socket" ]; then
      echo "run.sh: the Wayland display $WAYLAND_DISPLAY (WAYLAND_DISPLAY) has no socket $socket, so $program" \
        "could not open its windows; start run.sh in a terminal of your desktop session" >&2
      return 1
    fi
    if [ "$before_setup" = 0 ] && ! travon_wayland_plugin_found; then
      echo "run.sh: on a Wayland desktop without DISPLAY, $program needs Qt's Wayland platform plugin, which is" \
        "not installed: sudo apt-get install qt6-wayland" >&2
      return 1
    fi
    return 0
  fi
  echo "run.sh: no desktop session (DISPLAY and WAYLAND_DISPLAY are empty); $program needs one" >&2
  return 1
}

# travon_wayland_plugin_found: Qt's Wayland platform plugin is where Qt looks for plugins (the
# folders of QT_PLUGIN_PATH, then Qt's own).
travon_wayland_plugin_found() {
  local dirs dir plugin
  IFS=: read -r -a dirs <<<"${QT_PLUGIN_PATH:-}"
  for dir in "${dirs[@]}" /usr/lib/*/qt6/plugins; do
    for plugin in "$dir"/platforms/libqwayland-*.so; do
      [ -f "$plugin" ] && return 0
    done
  done
  return 1
}
