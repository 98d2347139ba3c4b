#!/usr/bin/env bash
# run.sh points a demo model's interface at a port by rewriting the line "Com=" of its INI file:
# the port's name goes in as it is, whatever characters it holds, and every other byte of the file
# (the CR LF line ends among them) stays.
#   bash demo_port_test.sh <source folder>
set -uo pipefail
source "$1/scripts/session.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
ini=$work/Demo.INI
cp "$1/models/Demo/Demo.INI" "$ini"
grep -q $'^Com=[^\r]*\r$' "$ini" || { echo "FAIL: the demo model has no Com= line ending in CR LF" >&2; exit 1; }

for port in /dev/ttyUSB0 "$work/a b/sim.bus" '/tmp/a\b|c&d' '/dev/serial/by-id/usb-FTDI_&_Co-if00-port0' '&' '\1'; do
  travon_set_port "$ini" "$port"
  # The committed file with that port, written by other means.
  PORT=$port awk '{ if ($0 ~ /^Com=/) print "Com=" ENVIRON["PORT"] "\r"; else print }' \
    "$1/models/Demo/Demo.INI" >"$work/expected"
  if ! cmp -s "$ini" "$work/expected"; then
    echo "FAIL: for the port '$port' the line became: $(grep -a '^Com=' "$ini" | od -c | head -2)" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "ok"
