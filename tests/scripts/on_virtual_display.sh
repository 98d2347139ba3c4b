#!/usr/bin/env bash
# Runs a window test on a virtual display with a window manager, as a desktop shows the windows:
# framed, with their frames counted against the screen.
#   bash on_virtual_display.sh [--panel] <test program> [its arguments...]
# With --panel the desktop has a panel that reserves a strip of 40 pixels along its top and one of
# 30 along its left edge, as desktop panels and docks do: the screen's available area then starts
# at 30,40, not at 0,0.
# Xvfb, openbox and xprop, xwininfo and xev come from the project's setup; without them the test is
# skipped (status 77).
set -uo pipefail
panel=0
if [ "${1:-}" = "--panel" ]; then
  panel=1
  shift
fi
for tool in Xvfb openbox xprop xwininfo xev; do
  if ! command -v "$tool" >/dev/null; then
    echo "no $tool: skipped"
    exit 77
  fi
done
work=$(mktemp -d)
pids=()
cleanup() {
  kill "${pids[@]}" 2>/dev/null
  wait "${pids[@]}" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to a minute, however loaded the machine, until the command succeeds.
wait_until() {
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# Xvfb on a display number of its own, starting from a random one. An X server of another session
# may hold a number without a lock file in this /tmp (another mount namespace) through the
# number's abstract socket, which clients try first: they would reach that server while it runs,
# and this one once it has ended. So a number counts only when this Xvfb listens on its abstract
# socket itself; otherwise the next number is tried. Xvfb writes the number, as a line, to the
# descriptor it is given once it takes connections.
# listens_abstract N PID: the abstract socket of display N is PID's listening socket, or nobody's
# (clients then take the file socket).
listens_abstract() {
  local inode
  inode=$(awk -v path="@/tmp/.X11-unix/X$1" '$8 == path && $4 == "00010000" { print $7; exit }' /proc/net/unix)
  [ -z "$inode" ] || ls -l "/proc/$2/fd" 2>/dev/null | grep -q "socket:\[$inode\]"
}
number=""
first=$((RANDOM % 800 + 100))
for n in $(seq "$first" $((first + 30))); do
  : >"$work/display"
  Xvfb ":$n" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  xvfb_ready() { [ "$(wc -l <"$work/display")" -ge 1 ] || ! kill -0 "$xvfb" 2>/dev/null; }
  wait_until xvfb_ready
  if [ "$(wc -l <"$work/display")" -ge 1 ] && listens_abstract "$n" "$xvfb"; then
    number=$n
    break
  fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  unset 'pids[-1]'
done
[ -n "$number" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$number
export QT_QPA_PLATFORM=xcb
# The server has written its number; it takes clients once one is answered (a client that came
# a moment before was turned away now and then). It keeps its state when a client leaves
# (-noreset): no client of the test meets a server that starts afresh.
takes_clients() { xprop -root >/dev/null 2>&1; }
wait_until takes_clients || { echo "Xvfb on $DISPLAY took no client" >&2; cat "$work/xvfb.log" >&2; exit 1; }

if [ "$panel" = 1 ]; then
  # The panel is a window of its own that asks the window manager to keep windows off its strips
  # (left, right, top, bottom; then where along each edge the strip lies). It is made before the
  # window manager starts, which then takes it as a dock with its strips from the start.
  name=travon-desktop-panel
  start_panel() {
    xev -geometry 1920x40+0+0 -name "$name" >/dev/null 2>>"$work/panel.log" &
    panel_pid=$!
    pids+=("$panel_pid")
  }
  start_panel
  # Up once its window shows; a panel that could not stay (its client turned away) starts again.
  panel_up() {
    xwininfo -name "$name" 2>/dev/null | grep -q "IsViewable" && return 0
    kill -0 "$panel_pid" 2>/dev/null || start_panel
    return 1
  }
  wait_until panel_up || {
    echo "the panel's window did not come up on $DISPLAY" >&2
    xwininfo -name "$name" >&2
    cat "$work/panel.log" "$work/xvfb.log" >&2
    exit 1
  }
  xprop -name "$name" -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_DOCK &&
    xprop -name "$name" -f _NET_WM_STRUT_PARTIAL 32c \
      -set _NET_WM_STRUT_PARTIAL "30, 0, 40, 0, 0, 1079, 0, 0, 0, 1919, 0, 0" &&
    xprop -name "$name" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "30, 0, 40, 0" ||
    { echo "the panel's strips could not be set" >&2; exit 1; }
fi

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# The window manager is ready once it has taken the screen.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_until wm_ready || {
  echo "openbox did not take the screen $DISPLAY" >&2
  cat "$work/openbox.log" "$work/xvfb.log" >&2
  exit 1
}
if [ "$panel" = 1 ]; then
  # The window manager has taken the strips off the work area.
  area_reserved() { xprop -root _NET_WORKAREA 2>/dev/null | grep -q "= 30, 40, 1890, 1040,"; }
  wait_until area_reserved || {
    echo "the work area stayed: $(xprop -root _NET_WORKAREA)" >&2
    xprop -name "$name" >&2
    cat "$work/openbox.log" >&2
    exit 1
  }
fi
"$@"
