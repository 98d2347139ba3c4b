#!/usr/bin/env bash
# TravonLayout does not use the bus: its run.sh session, with --port or without, leaves every file
# of both demo models (TravonMain's and TravonConfig's copies) byte for byte as they were.
#   bash layout_port_test.sh <source folder> <TravonSim>
set -uo pipefail
source "$(dirname "$0")/session_fixture.sh"
mkdir -m 700 "$work/run"

# Both copies in place, each on a port of its own, as earlier sessions leave them.
main_demo=$(travon_demo_folder "$build/bin" TravonMain)
config_demo=$(travon_demo_folder "$build/bin" TravonConfig)
travon_install_demo "$source_dir" "$main_demo"
travon_install_demo "$source_dir" "$config_demo"
travon_set_port "$main_demo/Demo.INI" /dev/ttyUSB3
travon_set_port "$config_demo/Demo.INI" /dev/ttyUSB4
before=$(fingerprint "$main_demo" "$config_demo")
adapter=$work/adapter
touch "$adapter"

for port in "$adapter" ""; do
  start_session layout "$work/run" TravonLayout $port
  session=$session_pid
  program_pid TravonLayout >/dev/null || fail "--port '$port': TravonLayout did not start: $(cat "$work/layout.console")"
  end_session "$session" layout
  after=$(fingerprint "$main_demo" "$config_demo")
  [ "$after" = "$before" ] || fail "--port '$port': the demo models changed:
$(diff <(echo "$before") <(echo "$after"))
$(grep -H '^Com=' "$main_demo/Demo.INI" "$config_demo/Demo.INI")"
done
echo "ok"
