#!/usr/bin/env bash
# The real programs end in order on SIGTERM and on SIGHUP, as at a logout or a closed terminal:
# each closes its main window and ends with status 0, not by the signal. TravonMain gets the signal
# while its first open dialog asks for a model; the signal cancels the dialog.
# Run on a virtual display:
#   bash on_virtual_display.sh bash end_signals_test.sh TRAVONMAIN TRAVONCONFIG TRAVONLAYOUT
source "$(dirname "${BASH_SOURCE[0]}")/real_programs.sh"
[ $# -eq 3 ] || { echo "usage: end_signals_test.sh TRAVONMAIN TRAVONCONFIG TRAVONLAYOUT" >&2; exit 2; }
# The programs start as from a shell that sets no locale (su -, ssh, cron); the window titles by
# which the test knows them must hold there too.
unset LANG LANGUAGE $(compgen -e | grep '^LC_')

failed=0
# program and the title of the window that shows it is up and waits for its user
cases=("$1" "Modell öffnen" "$2" "." "$3" ".")
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  program=$(copy_program "${cases[i]}") || exit 1
  name=$(basename "$program")
  for signal in TERM HUP; do
    "$program" >"$work/$name.log" 2>&1 &
    pid=$!
    started+=("$pid")
    if ! wait_until window_of "$pid" "${cases[i + 1]}" >/dev/null; then
      echo "FAIL: $name showed no window \"${cases[i + 1]}\" on $DISPLAY; its output:"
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
