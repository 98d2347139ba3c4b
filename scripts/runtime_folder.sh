# Sourced by run.sh. travon_runtime_folder prints the user's runtime folder
# ${XDG_RUNTIME_DIR:-/tmp}/travon-<uid>, making it with mode 0700 when it is missing. The card
# simulator's link lives there and the port lists offer what is registered there, so it must be
# the user's own: a real folder (not a link), owned by the user, writable by nobody else, in a
# folder where nobody else can put another in its place (one that others may write needs the
# sticky bit, as /tmp has). Under /tmp anyone can create a folder of that name first; such a folder
# is refused with a message on stderr (status 1) that says what is wrong with it and what to do.
# The programs apply the same rule in the same words (core/runtime_folder.cpp).
# The tests hand in folders of their own for the login session's base and the shared one
# (TRAVON_TEST_SESSION_BASE, TRAVON_TEST_SHARED_BASE), as the programs take them.
travon_runtime_folder() {
  local folder
  folder=$(travon_runtime_folder_of "${XDG_RUNTIME_DIR:-${TRAVON_TEST_SHARED_BASE:-/tmp}}") || return 1
  printf '%s\n' "$folder"
}

# travon_runtime_folder_of BASE prints BASE/travon-<uid>, making it as travon_runtime_folder does,
# or says on stderr what is wrong with it (status 1).
travon_runtime_folder_of() {
  local folder uid problem
  uid=$EUID
  folder=$1/travon-$uid
  if [ ! -e "$folder" ] && [ ! -L "$folder" ]; then
    mkdir -m 700 "$folder" 2>/dev/null || true
  fi
  problem=$(travon_runtime_folder_problem "$folder")
  if [ -n "$problem" ]; then
    echo "run.sh: $folder cannot be used: $problem" >&2
    return 1
  fi
  printf '%s\n' "$folder"
}

# travon_runtime_folder_problem FOLDER prints what is wrong with FOLDER as the user's runtime folder
# and what to do about it, as the programs say it (core/runtime_folder.cpp); nothing when it is fine.
travon_runtime_folder_problem() {
  local folder=$1 parent elsewhere="set XDG_RUNTIME_DIR to a folder of your own, or unset it"
  parent=${folder%/*}
  [ "$parent" != "$folder" ] || parent=.
  [ -n "$parent" ] || parent=/
  if [ ! -e "$folder" ] && [ ! -L "$folder" ]; then
    if [ -d "$parent" ] && [ ! -x "$parent" ]; then
      echo "it cannot be reached (Permission denied); $elsewhere"
    elif [ -d "$parent" ] && [ -w "$parent" ]; then
      echo "it does not exist"
    elif [ -d "$parent" ]; then
      echo "it does not exist, and you may not make it in $parent; $elsewhere"
    elif [ -e "$parent" ]; then
      echo "it does not exist, and $parent is not a folder; $elsewhere"
    else
      echo "it does not exist, and neither does $parent; $elsewhere"
    fi
    return 0
  fi
  if [ -L "$folder" ]; then
    echo "it is a link, not a folder; remove the link, or $elsewhere"
    return 0
  fi
  if [ ! -d "$folder" ]; then
    echo "it is not a folder; remove it, or $elsewhere"
    return 0
  fi
  local owner mode name
  read -r owner mode <<<"$(stat -c '%u %a' "$folder")"
  name=$(id -nu "$owner" 2>/dev/null) || name=$owner
  if [ "$owner" != "$EUID" ]; then
    echo "it belongs to another user ($name); $elsewhere"
  elif (( 8#$mode & 8#022 )); then
    echo "other users can write to it (mode $mode); remove it, or $elsewhere"
  elif (( (8#$mode & 8#700) != 8#700 )); then
    echo "you cannot enter it (mode $mode); chmod 700 $folder, or $elsewhere"
  else
    # Whoever may write the folder that holds it may put another in its place, unless the sticky
    # bit keeps each entry to its owner.
    local above
    above=$(stat -L -c '%a' "$parent" 2>/dev/null) || return 0
    if (( (8#$above & 8#022) && !(8#$above & 8#1000) )); then
      echo "other users can write to $parent (mode $above), which holds it, and could put another folder in its" \
        "place; $elsewhere"
    fi
  fi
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

# travon_runtime_folders prints each runtime folder the user's shells may see, as the programs read
# them (core/runtime_folder.cpp): XDG_RUNTIME_DIR's, the login session's /run/user/<uid> and the
# shared one in /tmp, each name once, whether it exists or not.
travon_runtime_folders() {
  local base folder seen=" "
  for base in "${XDG_RUNTIME_DIR:-}" "${TRAVON_TEST_SESSION_BASE:-/run/user/$EUID}" "${TRAVON_TEST_SHARED_BASE:-/tmp}"; do
    folder=$base/travon-$EUID
    [ -n "$base" ] && [[ $seen != *" $folder "* ]] || continue
    seen+="$folder "
    printf '%s\n' "$folder"
  done
}

# travon_simulator_anywhere LINK prints the process id of the card simulator that runs with the link
# LINK, registered in any of the user's runtime folders (those that are the user's own); status 1
# when none is.
travon_simulator_anywhere() {
  local folder
  while IFS= read -r folder; do
    [ -d "$folder" ] && [ -z "$(travon_runtime_folder_problem "$folder")" ] || continue
    travon_simulator_on "$folder" "$1" && return 0
  done < <(travon_runtime_folders)
  return 1
}
