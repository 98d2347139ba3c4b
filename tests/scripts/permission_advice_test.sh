#!/usr/bin/env bash
# run.sh's advice for a device the user may not open: a group is named only when joining it would
# let the user open the device, a user's terminal is named as that user's; otherwise the advice
# says who may open it. The same cases as the programs' (tests/bus/permission_advice_test.cpp), whose
# advice is in German; run.sh's own texts are English.
#   bash permission_advice_test.sh <source folder>
set -uo pipefail
source "$1/scripts/session.sh"
failures=0
administrator="; an administrator must change that, for example with a udev rule"

# expect "<listing> <mode> <owner> <group> <gid>" ADVICE
expect() {
  local advice
  # shellcheck disable=SC2086
  advice=$(travon_permission_advice $1)
  if [ "$advice" != "$2" ]; then
    echo "FAIL: $1: '$advice', not '$2'" >&2
    failures=$((failures + 1))
  fi
}

# A serial adapter: the group reads and writes it.
expect "crw-rw---- 660 root dialout 20" 'add yourself to the group dialout (sudo usermod -aG dialout $USER) and log in again'
# The board's own port, root's alone.
expect "crw------- 600 root root 0" "only root may open it (crw------- root root)$administrator"
# Another user's pseudo-terminal: its group tty may only write to it; with messages off not even
# that. No administrator is to change it.
expect "crw--w---- 620 alice tty 5" "it is a terminal of the user alice (crw--w---- alice tty); only that user may open it"
expect "crw------- 600 alice tty 5" "it is a terminal of the user alice (crw------- alice tty); only that user may open it"
# The login prompt on a console.
expect "crw--w---- 620 root tty 5" "it is a terminal of the user root (crw--w---- root tty); only that user may open it"
# A terminal that not even its owner may open is nobody's but root's.
expect "c--------- 000 alice tty 5" "only root may open it (c--------- alice tty)$administrator"
# A group that may only read.
expect "crw-r----- 640 root dialout 20" "only root may open it (crw-r----- root dialout)$administrator"
# The group may open it, but that group is root.
expect "crw-rw---- 660 root root 0" "only root and the group root may open it (crw-rw---- root root)$administrator"
# Only that group, and it is root.
expect "c---rw---- 060 alice root 0" "only the group root may open it (c---rw---- alice root)$administrator"
# Nobody by the mode.
expect "c--------- 000 root root 0" "only root may open it (c--------- root root)$administrator"
# Everyone by the mode, and still refused.
expect "crw-rw-rw- 666 root root 0" "its mode lets everyone open it (crw-rw-rw- root root), yet the system refuses it$administrator"

# From a real file's stat data.
file=$(mktemp)
trap 'rm -f "$file"' EXIT
chmod 600 "$file"
advice=$(travon_device_advice "$file")
me=$(id -un) my_group=$(id -gn)
if [ "$advice" != "only $me may open it (-rw------- $me $my_group)$administrator" ]; then
  echo "FAIL: $file: '$advice'" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "ok"
