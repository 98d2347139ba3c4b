#!/usr/bin/env bash
# The real programs end in order on SIGTERM and on SIGHUP, as at a logout or a closed terminal:
# each closes its main window and ends with status 0, not by the signal. TravonMain gets the signal
# while its first open dialog asks for a model, TravonConfig while its "Modell Öffnen" dialog,
# opened from its menu, does; the signal cancels the dialog.
# Run on a virtual display:
#   bash on_virtual_display.sh bash end_signals_test.sh TRAVONMAIN TRAVONCONFIG TRAVONLAYOUT
source "$(dirname "${BASH_SOURCE[0]}")/real_programs.sh"
[ $# -eq 3 ] || { echo "usage: end_signals_test.sh TRAVONMAIN TRAVONCONFIG TRAVONLAYOUT" >&2; exit 2; }
# The programs start as from a shell that sets no locale (su -, ssh, cron); the window titles by
# which the test knows them must hold there too.
unset LANG LANGUAGE $(compgen -e | grep '^LC_')

# window_of_type PID TYPE: the first visible window of PID that is of that kind among others
# (_NET_WM_WINDOW_TYPE_TYPE: DIALOG, POPUP_MENU ...); false when there is none.
window_of_type() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    if xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -Eq "_NET_WM_WINDOW_TYPE_$2(,|\$)"; then
      printf '%s\n' "$window"
      return 0
    fi
  done
  return 1
}

# open_model_dialog PID: "Datei" > "Öffnen" in TravonConfig's main window, with the mouse on the
# menu bar and the keys in the menu, until its "Modell Öffnen" dialog shows. A message box that
# the window shows on its first activation (where the machine has no serial port) is answered
# with Return first.
open_model_dialog() {
  local pid=$1 main box end=$((SECONDS + bound))
  main=$(window_of "$pid" "^TravonConfig\.exe: ") || return 1
  menu_or_box() { window_of_type "$pid" POPUP_MENU >/dev/null || window_of_type "$pid" DIALOG >/dev/null; }
  while [ "$SECONDS" -lt "$end" ]; do
    window_of "$pid" "^Modell Öffnen$" >/dev/null && return 0
    if box=$(window_of_type "$pid" DIALOG); then
      xdotool windowactivate --sync "$box" key Return
      wait_until eval "! window_of_type $pid DIALOG >/dev/null"
    elif window_of_type "$pid" POPUP_MENU >/dev/null; then
      xdotool key Down Return
      wait_until eval "! window_of_type $pid POPUP_MENU >/dev/null"
    else
      xdotool windowactivate --sync "$main" mousemove --window "$main" 20 10 click 1
      # The menu opens, or the box shows that kept the click from the menu bar.
      wait_until menu_or_box
    fi
  done
  window_of "$pid" "^Modell Öffnen$" >/dev/null
}

failed=0
# program, the title of its main window, and the title of the window that shows it is up and waits
# for its user
cases=("$1" "" "Modell öffnen" "$2" "^TravonConfig\.exe: " "^Modell Öffnen$" "$3" "^TravonLayout\.exe: " "")
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  program=$(copy_program "${cases[i]}") || exit 1
  name=$(basename "$program")
  title=${cases[i + 2]:-${cases[i + 1]}}
  for signal in TERM HUP; do
    "$program" >"$work/$name.log" 2>&1 &
    pid=$!
    started+=("$pid")
    shown=yes
    if [ -n "${cases[i + 1]}" ] && [ -n "${cases[i + 2]}" ]; then
      { wait_until window_of "$pid" "${cases[i + 1]}" >/dev/null && open_model_dialog "$pid"; } || shown=no
    fi
    if [ "$shown" = no ] || ! wait_until window_of "$pid" "$title" >/dev/null; then
      echo "FAIL: $name showed no window \"$title\" on $DISPLAY; its output:"
      cat "$work/$name.log"
      failed=1
      kill -KILL "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      continue
    fi
    # Its window is up: the program has taken the end signals before it showed it.
    catches "$pid" "$signal" || echo "$name does not catch SIG$signal once its window is up"
    kill -s "$signal" "$pid"
    wait_for_end "$pid"
    if [ "$status" = 0 ]; then
      echo "$name ended with status 0 on SIG$signal"
    else
      echo "FAIL: $name ended with status $status on SIG$signal (0 expected; 128 + $(kill -l "$signal") is the signal's own end); its output:"
      cat "$work/$name.log"
      failed=1
    fi
  done
done
exit "$failed"
