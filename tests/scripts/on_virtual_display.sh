#!/usr/bin/env bash
# Runs a window test on a virtual display with a window manager, as a desktop shows the windows:
# framed, with their frames counted against the screen.
#   bash on_virtual_display.sh <test program> [its arguments...]
# Xvfb and openbox come from the project's setup; without them the test is skipped (status 77).
set -uo pipefail
if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
  echo "no Xvfb or openbox: skipped"
  exit 77
fi
work=$(mktemp -d)
pids=()
cleanup() {
  kill "${pids[@]}" 2>/dev/null
  wait "${pids[@]}" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it, as a line, to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
number=""
for _ in $(seq 300); do
  if [ "$(wc -l <"$work/display")" -ge 1 ]; then
    number=$(head -n 1 "$work/display")
    break
  fi
  kill -0 "${pids[0]}" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number
export QT_QPA_PLATFORM=xcb
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# The window manager is ready once it has taken the screen.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
"$@"
