# Sourced by run.sh. travon_runtime_folder prints the user's runtime folder
# ${XDG_RUNTIME_DIR:-/tmp}/travon-<uid>, making it with mode 0700 when it is missing. The card
# simulator's link lives there and the port lists offer what is registered there, so it must be
# the user's own: a real folder (not a link), owned by the user, writable by nobody else. Under
# /tmp anyone can create a folder of that name first; such a folder is refused with a message on
# stderr (status 1). The programs apply the same rule (core/runtime_folder.cpp).
travon_runtime_folder() {
  local folder uid
  uid=$EUID
  folder=${XDG_RUNTIME_DIR:-/tmp}/travon-$uid
  if [ ! -e "$folder" ] && [ ! -L "$folder" ]; then
    mkdir -m 700 "$folder" 2>/dev/null || true
  fi
  local problem="" owner="" mode=0 name="" info
  if [ ! -L "$folder" ] && [ -d "$folder" ]; then
    info=$(stat -c '%u %a %U' "$folder")
    read -r owner mode name <<<"$info"
  fi
  if [ -L "$folder" ] || [ ! -d "$folder" ]; then
    problem="it is not a folder"
  elif [ "$owner" != "$uid" ]; then
    problem="it belongs to another user ($name)"
  elif (( 8#$mode & 8#022 )); then
    problem="other users can write to it (mode $mode)"
  fi
  if [ -n "$problem" ]; then
    echo "run.sh: $folder cannot be used: $problem. It must be a folder of yours that nobody else can" \
      "write; remove it, or set XDG_RUNTIME_DIR to a folder of your own." >&2
    return 1
  fi
  printf '%s\n' "$folder"
}

# travon_simulator_on FOLDER LINK prints the process id of the card simulator that runs with the
# link LINK (an absolute path), as its registration in the runtime folder FOLDER says: an entry
# "<name>.sim" whose first line is the link and whose third is the process id, and which its
# simulator keeps locked while it runs. Status 1 when no running simulator has that link.
travon_simulator_on() {
  local entry fd link pid
  for entry in "$1"/*.sim; do
    [ -f "$entry" ] && [ ! -L "$entry" ] || continue
    exec {fd}<"$entry" 2>/dev/null || continue
    if flock -n -s "$fd"; then  # nobody holds it: that simulator has ended
      exec {fd}<&-
      continue
    fi
    link="" pid=""
    { IFS= read -r link; read -r _; IFS= read -r pid; } <&"$fd" || true
    exec {fd}<&-
    if [ "$link" = "$2" ] && [ -n "$pid" ]; then
      printf '%s\n' "$pid"
      return 0
    fi
  done
  return 1
}
