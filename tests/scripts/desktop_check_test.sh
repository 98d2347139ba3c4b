#!/usr/bin/env bash
# run.sh says, before it starts a program, when the program could not open its windows on the
# desktop the shell names: an X display that does not answer, a Wayland display (without DISPLAY)
# whose socket is missing or lies in an XDG_RUNTIME_DIR that is not set, or no desktop at all. A
# display that answers passes, also beside a WAYLAND_DISPLAY (the programs then take X); one that
# does not answer leaves the programs the Wayland display, which is then checked; and so
# does any desktop when QT_QPA_PLATFORM names the platform: that is the user's choice.
# Runs on the virtual display of on_virtual_display.sh, whose DISPLAY answers:
#   bash on_virtual_display.sh bash desktop_check_test.sh <source folder>
set -uo pipefail
source_dir=$1
live=$DISPLAY
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A display number no X server listens on, neither on a file socket nor on an abstract one.
dead=""
for n in $(seq $((RANDOM % 500 + 4000)) 5000); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix; then
    dead=:$n
    break
  fi
done
[ -n "$dead" ] || { echo "FAIL: no free display number" >&2; exit 1; }
# A socket that exists, to stand for a Wayland display's: the virtual display's own.
number=${live#*:}
socket=/tmp/.X11-unix/X${number%%.*}

# check "VARIABLE=VALUE..." EXPECTED: travon_desktop_check with only those variables of the
# desktop set; EXPECTED is "ok" or a text the refusal must hold.
check() {
  local said status
  # shellcheck disable=SC2086
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM $1 \
    bash -c 'source "$1/scripts/session.sh"; travon_desktop_check TravonMain' _ "$source_dir" 2>&1)
  status=$?
  if [ "$2" = ok ]; then
    [ "$status" = 0 ] && [ -z "$said" ] && return 0
  else
    [ "$status" = 1 ] && [[ "$said" == "run.sh: "*"$2"* ]] && return 0
  fi
  echo "FAIL: with '$1' (status $status): '$said', expected: $2" >&2
  failures=$((failures + 1))
}

check "DISPLAY=$live" ok
check "DISPLAY=$live WAYLAND_DISPLAY=wayland-travon-none XDG_RUNTIME_DIR=$work" ok
check "DISPLAY=$dead" "the X display $dead (DISPLAY) does not answer, so TravonMain could not open its windows"
# Where the X server does not answer, the programs go on to the Wayland display.
check "DISPLAY=$dead WAYLAND_DISPLAY=wayland-travon-none XDG_RUNTIME_DIR=$work" \
  "the Wayland display wayland-travon-none (WAYLAND_DISPLAY) has no socket $work/wayland-travon-none"
check "DISPLAY=$dead QT_QPA_PLATFORM=xcb" ok
check "WAYLAND_DISPLAY=wayland-travon-none XDG_RUNTIME_DIR=$work" \
  "the Wayland display wayland-travon-none (WAYLAND_DISPLAY) has no socket $work/wayland-travon-none"
check "WAYLAND_DISPLAY=wayland-0" "the Wayland display wayland-0 (WAYLAND_DISPLAY) lies in XDG_RUNTIME_DIR, which is not set"
check "WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland" ok
check "" "no desktop session (DISPLAY and WAYLAND_DISPLAY are empty); TravonMain needs one"
check "QT_QPA_PLATFORM=offscreen" ok
if [ -S "$socket" ]; then
  # The socket is there; what is left is Qt's Wayland plugin, which the project's setup installs.
  if compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null; then
    check "WAYLAND_DISPLAY=$socket" ok
    check "DISPLAY=$dead WAYLAND_DISPLAY=$socket" ok
  else
    check "WAYLAND_DISPLAY=$socket" "needs Qt's Wayland platform plugin, which is not installed: sudo apt-get install qt6-wayland"
  fi
fi
[ "$failures" -eq 0 ] && echo "ok"
