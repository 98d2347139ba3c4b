#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; installs only what is missing.
# Once everything was found, a stamp in the build folder (build/ or $BUILD_DIR) holds the package
# list and the state of dpkg's database at that time; while neither has changed, dpkg is not asked
# again (an installation or removal of any package changes its database).
set -euo pipefail
here=${0%/*}
[ "$here" != "$0" ] || here=.
root=$(cd "$here/.." && pwd)
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev qt6-translations-l10n
  qt6-wayland  # Qt's platform plugin for Wayland desktops
  xvfb openbox x11-utils xdotool)  # a virtual desktop for the window tests, and input for real program windows on it
database=${DPKG_ADMINDIR:-/var/lib/dpkg}/status
stamp=${BUILD_DIR:-$root/build}/setup.stamp

# The package list and the database file's identity, size and time of change.
state() { printf -v current '%s | %s' "${packages[*]}" "$(stat -c '%i %s %y' "$database" 2>/dev/null)"; }

state
stamped=""
[ ! -f "$stamp" ] || IFS= read -r stamped <"$stamp" || true
[ "$stamped" != "$current" ] || exit 0

declare -A status_of=()
while read -r name status; do
  status_of[$name]=$status
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ "${status_of[$p]:-}" = installed ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$EUID" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
  state
fi
# A build folder that is not ours to write only means the check runs again next time.
{ mkdir -p "${stamp%/*}" && printf '%s\n' "$current" >"$stamp"; } 2>/dev/null || true
