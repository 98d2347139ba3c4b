#!/usr/bin/env bash
# TravonMain, connected to a card simulator, ends on SIGTERM through its usual shutdown: it switches
# the interfaces off (and so lets the simulator's terminal go) while its shutdown notice is still
# on the screen, then ends with status 0. Everything is done as a user does it: the model's path
# is typed into the open dialog, and a click on "Getrennt" in the status bar connects.
# Run on a virtual display:
#   bash on_virtual_display.sh bash connected_end_test.sh TRAVONMAIN TRAVONSIM DEMO_FOLDER
source "$(dirname "${BASH_SOURCE[0]}")/real_programs.sh"
[ $# -eq 3 ] || { echo "usage: connected_end_test.sh TRAVONMAIN TRAVONSIM DEMO_FOLDER" >&2; exit 2; }
program=$(copy_program "$1") || exit 1
simulator=$2

# The demo model on the simulator's link.
link=$work/sim.bus
mkdir "$work/Demo"
cp "$3"/* "$work/Demo/"
model=$work/Demo/Demo.INI
sed -i "s|^Com=[^\r]*|Com=$link|" "$model"
"$simulator" --link "$link" --model "$model" </dev/null >"$work/sim.log" 2>&1 &
sim=$!
started+=("$sim")
serving() { grep -q " on $link " "$work/sim.log"; }
wait_until serving || { echo "FAIL: the simulator did not start:"; cat "$work/sim.log"; exit 1; }
terminal=$(readlink -f "$link")

"$program" >"$work/TravonMain.log" 2>&1 &
pid=$!
started+=("$pid")
fail() {
  echo "FAIL: $*; TravonMain's output:"
  cat "$work/TravonMain.log"
  exit 1
}
# holds: TravonMain has the simulator's terminal open. Shell built-ins only: it is asked often.
holds() {
  local fd
  for fd in /proc/"$pid"/fd/*; do
    [ "$fd" -ef "$terminal" ] && return 0
  done
  return 1
}

dialog=$(wait_until window_of "$pid" "Modell öffnen") || fail "no open dialog"
main=$(window_of "$pid" "^TravonMain") || fail "no main window"
# The window's size before the model: the window fits itself to the model once it has loaded it.
before=$(xdotool getwindowgeometry "$main" | grep Geometry)
# The keys go where the keyboard is: to the dialog once it has it (its file name field has the
# focus inside it).
keyboard_on_dialog() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$dialog" ]; }
keyboard_on_dialog || xdotool windowactivate "$dialog" 2>/dev/null
wait_until keyboard_on_dialog || fail "the open dialog did not get the keyboard"
xdotool type --delay 5 "$model"
xdotool key Return
dialog_gone() { ! viewable "$dialog"; }
wait_until dialog_gone || fail "the open dialog stayed after the model's path"
# Fitted: another size than before, the same in two looks in a row (the click below goes by it).
last=$before
fitted() {
  local now
  now=$(xdotool getwindowgeometry "$main" | grep Geometry)
  [ "$now" != "$before" ] && [ "$now" = "$last" ] && return 0
  last=$now
  return 1
}
wait_until fitted || fail "the window did not fit itself to the model ($before)"

# A click on status panel 0 ("Getrennt", the panel's first 80 pixels at the bottom left).
geometry=$(xdotool getwindowgeometry --shell "$main") || fail "the main window went"
eval "$geometry"
xdotool mousemove --window "$main" 20 $((HEIGHT - 8)) click 1
wait_until holds || fail "the click on \"Getrennt\" did not connect (no descriptor of $terminal)"
echo "connected: TravonMain holds $terminal"

# The terminal must go while the window still shows the shutdown notice (for 2 s), not only at the
# end, after the window has closed. The look at /proc runs on shell built-ins alone, so it comes
# round often however loaded the machine; once the terminal has gone, TravonMain is held still
# (SIGSTOP) while the window is asked, so a slow answer cannot see the window close after the fact.
mkfifo "$work/nap"
exec {nap}<>"$work/nap"  # never written: a read from it waits out its time-out
kill -TERM "$pid"
let_go=0
end=$((SECONDS + bound))
while running "$pid" && [ "$SECONDS" -lt "$end" ]; do
  if ! holds; then
    kill -STOP "$pid" 2>/dev/null
    viewable "$main" && let_go=1
    kill -CONT "$pid" 2>/dev/null
    break
  fi
  read -r -t 0.01 -u "$nap"
done
wait_for_end "$pid"
[ "$let_go" = 1 ] || fail "TravonMain held the simulator's terminal until its window had closed (status $status)"
echo "it let the terminal go while its shutdown notice was up"
[ "$status" = 0 ] || fail "TravonMain ended with status $status on SIGTERM (0 expected)"
echo "TravonMain ended with status 0"
