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

source "$(dirname "${BASH_SOURCE[0]}")/runtime_folder.sh"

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
  mkdir -p "$2"
  cp -u "$1"/models/Demo/* "$2/"
}

# travon_set_port INI DEVICE points the model's interface at DEVICE (the line "Com=" of its one
# interface section).
travon_set_port() {
  local escaped
  escaped=$(printf '%s' "$2" | sed 's/[\\|&]/\\&/g')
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

# travon_session ROOT BUILD PROGRAM [DEVICE] runs PROGRAM of BUILD/bin on its demo model from the
# repository ROOT. With DEVICE the demo model's interface uses that port. Without, a card simulator
# serves the demo model's cards on a link in the user's runtime folder, the demo model's interface
# uses that link, and this terminal is the simulator's console; the program's output goes to
# BUILD/logs/PROGRAM.log and the simulator stops when the program ends. Ends the shell with the
# program's status.
travon_session() {
  local root=$1 build=$2 program=$3 port=${4:-}
  local bin=$build/bin
  if [ ! -x "$bin/$program" ]; then
    echo "run.sh: $bin/$program was not built" >&2
    exit 1
  fi
  local demo
  demo=$(travon_demo_folder "$bin" "$program")
  travon_install_demo "$root" "$demo"
  if [ "$program" = TravonLayout ]; then
    [ -z "$port" ] || echo "run.sh: TravonLayout does not use the bus; --port is not used" >&2
    exec "$bin/$program"
  fi
  local ini=$demo/Demo.INI

  if [ -n "$port" ]; then
    if [ ! -e "$port" ]; then
      echo "run.sh: $port does not exist; is the adapter plugged in? (ls /dev/ttyUSB* /dev/serial/by-id/)" >&2
      exit 1
    fi
    if [ ! -r "$port" ] || [ ! -w "$port" ]; then
      echo "run.sh: no permission to open $port: $(travon_device_advice "$port")" >&2
      exit 1
    fi
    travon_set_port "$ini" "$port"
    echo "run.sh: the demo model's interface ($ini) uses $port"
    exec "$bin/$program"
  fi

  # The simulator's link goes into the user's own runtime folder (refused when it is not).
  local run_dir link other
  run_dir=$(travon_runtime_folder) || exit 1
  link=$run_dir/$program.bus
  if other=$(travon_simulator_on "$run_dir" "$link"); then
    echo "run.sh: another $program session runs, with its simulator (TravonSim, pid $other) on $link;" \
      "close that $program first, or name a port with --port" >&2
    exit 1
  fi
  local logs=$build/logs
  mkdir -p "$logs"
  local log=$logs/$program.log

  # The simulator reads this terminal: a background job of a script gets /dev/null as input unless
  # it is handed the terminal explicitly.
  exec 3<&0
  "$bin/TravonSim" --link "$link" --model "$ini" <&3 &
  travon_sim_pid=$!
  trap travon_stop_simulator EXIT

  # Ready once its registration names the link: a link left by an ended simulator does not count.
  local _
  for _ in $(seq 300); do
    [ "$(travon_simulator_on "$run_dir" "$link")" = "$travon_sim_pid" ] && break
    kill -0 "$travon_sim_pid" 2>/dev/null || { echo "run.sh: the simulator did not start" >&2; exit 1; }
    sleep 0.1
  done
  travon_set_port "$ini" "$link"
  echo "run.sh: $program runs (its output goes to $log). Open $ini and switch its interface on."
  echo "run.sh: this terminal is the simulator's console; type help. Close $program to end both."
  local status=0
  "$bin/$program" </dev/null >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "run.sh: $program ended with status $status; the end of its output ($log):" >&2
    tail -n 20 "$log" >&2
  fi
  exit "$status"
}

travon_stop_simulator() {
  kill "$travon_sim_pid" 2>/dev/null || true
  wait "$travon_sim_pid" 2>/dev/null || true
}
