#!/usr/bin/env bash
# On a Wayland desktop that also offers an X server (XWayland: DISPLAY and WAYLAND_DISPLAY set, the
# session a Wayland one) the programs go through the X server when the user has chosen no Qt
# platform: their windows come up on the X display and they never connect to the Wayland display.
# The Wayland display is a socket in the test's own runtime folder that only listens and records
# each connection (fake_compositor); a program that connected to it would wait there for ever.
# A platform the user chose stays: with QT_QPA_PLATFORM=wayland a program goes to the Wayland
# display (where the wayland platform plugin is missing, that cannot be shown, and the test is
# skipped).
# Run on a virtual display:
#   bash on_virtual_display.sh bash xwayland_platform_test.sh FAKE_COMPOSITOR TRAVONMAIN TRAVONCONFIG TRAVONLAYOUT
source "$(dirname "${BASH_SOURCE[0]}")/real_programs.sh"
[ $# -eq 4 ] || {
  echo "usage: xwayland_platform_test.sh FAKE_COMPOSITOR TRAVONMAIN TRAVONCONFIG TRAVONLAYOUT" >&2
  exit 2
}
fake=$1
shift

socket=wayland-travon
"$fake" "$XDG_RUNTIME_DIR/$socket" >"$work/compositor.log" 2>&1 &
started+=($!)
listening() { grep -q listening "$work/compositor.log"; }
wait_until listening || { echo "the fake compositor did not start:"; cat "$work/compositor.log"; exit 1; }
connections() { grep -c connection "$work/compositor.log"; }

# on_wayland_desktop PROGRAM [VARIABLE=value...] starts PROGRAM as on a Wayland desktop with
# XWayland, with the user's Qt platform unset unless given; sets pid.
on_wayland_desktop() {
  local program=$1
  shift
  env -u QT_QPA_PLATFORM -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP XDG_SESSION_TYPE=wayland \
    WAYLAND_DISPLAY=$socket "$@" "$program" >"$work/$(basename "$program").log" 2>&1 &
  pid=$!
  started+=("$pid")
}

# The user's choice: Wayland.
program=$(copy_program "$3") || exit 1
name=$(basename "$program")
on_wayland_desktop "$program" QT_QPA_PLATFORM=wayland
reached_wayland() { [ "$(connections)" -ge 1 ] || ! running "$pid"; }
wait_until reached_wayland
if [ "$(connections)" -eq 0 ]; then
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if grep -q "no Qt platform plugin could be initialized" "$work/$name.log"; then
    echo "no wayland platform plugin (qt6-wayland): skipped"
    exit 77
  fi
  echo "FAIL: with QT_QPA_PLATFORM=wayland $name did not connect to the Wayland display; its output:"
  cat "$work/$name.log"
  exit 1
fi
kill -KILL "$pid"
wait "$pid" 2>/dev/null
echo "with QT_QPA_PLATFORM=wayland $name connected to the Wayland display"
seen=$(connections)

# No choice of the user's: the X display, for each program.
failed=0
for path in "$@"; do
  program=$(copy_program "$path") || exit 1
  name=$(basename "$program")
  on_wayland_desktop "$program"
  shown_or_stuck() { [ "$(connections)" -gt "$seen" ] || window_of "$pid" >/dev/null || ! running "$pid"; }
  wait_until shown_or_stuck
  if [ "$(connections)" -gt "$seen" ]; then
    echo "FAIL: $name connected to the Wayland display $socket instead of using the X display $DISPLAY"
    failed=1
  elif window=$(window_of "$pid"); then
    echo "$name showed its window $window on the X display $DISPLAY"
  else
    echo "FAIL: $name showed no window on the X display $DISPLAY; its output:"
    cat "$work/$name.log"
    failed=1
  fi
  kill -TERM "$pid" 2>/dev/null
  wait_for_end "$pid"
  if [ "$(connections)" -gt "$seen" ]; then
    [ "$failed" = 1 ] || echo "FAIL: $name connected to the Wayland display after its window came up"
    failed=1
    seen=$(connections)
  fi
done
exit "$failed"
