#!/usr/bin/env bash
# setup.sh asks dpkg once for all packages, installs only those missing, and once everything is
# there it does not ask again until the package list or dpkg's database changes (its stamp in the
# build folder). dpkg-query, apt-get and sudo are stand-ins that log their calls: dpkg-query
# reports every package installed but those named in $work/missing; dpkg's database is the
# test's own (DPKG_ADMINDIR).
#   bash setup_stamp_test.sh <source folder>
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/fakes"
cat >"$work/fakes/dpkg-query" <<'EOF_FAKE'
#!/usr/bin/env bash
echo "dpkg-query $*" >>"$TRAVON_TEST_WORK/calls"
for arg in "$@"; do
  case $arg in
    -*) ;;
    *) grep -qx "$arg" "$TRAVON_TEST_WORK/missing" && echo "$arg not-installed" || echo "$arg installed" ;;
  esac
done
EOF_FAKE
printf '#!/usr/bin/env bash\necho "apt-get $*" >>"$TRAVON_TEST_WORK/calls"\n' >"$work/fakes/apt-get"
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$work/fakes/sudo"
chmod +x "$work/fakes"/*
# dpkg's database of the test, where dpkg itself (and so setup.sh) looks for it.
export DPKG_ADMINDIR=$work/dpkg
mkdir "$DPKG_ADMINDIR"
database=$DPKG_ADMINDIR/status
echo "Package: cmake" >"$database"
export TRAVON_TEST_WORK=$work BUILD_DIR=$work/build PATH=$work/fakes:$PATH
stamp=$BUILD_DIR/setup.stamp

# run_setup CASE: runs setup.sh afresh and prints the calls it made, one a line.
run_setup() {
  : >"$work/calls"
  bash "$source_dir/scripts/setup.sh" >"$work/output" 2>&1 || fail "$1: setup.sh failed: $(cat "$work/output")"
  cat "$work/calls"
}
calls_of() { grep -c "^$1 " <<<"$2"; }

: >"$work/missing"
calls=$(run_setup first)
[ "$(calls_of dpkg-query "$calls")" = 1 ] || fail "first: not one dpkg-query for all packages: $calls"
[ "$(calls_of apt-get "$calls")" = 0 ] || fail "first: apt-get with nothing missing: $calls"
[ -s "$stamp" ] || fail "first: no stamp"

calls=$(run_setup again)
[ -z "$calls" ] || fail "again: asked although nothing changed: $calls"

# dpkg's database changes: a package is added, or the file is replaced by one of the same size
# and time (dpkg writes a new file and renames it over the old one).
echo "Package: cowsay" >>"$database"
calls=$(run_setup added)
[ "$(calls_of dpkg-query "$calls")" = 1 ] || fail "added: a changed database was not noticed: $calls"
sed 's/cowsay/cowsaz/' "$database" >"$database.new"
touch -r "$database" "$database.new"
mv "$database.new" "$database"
calls=$(run_setup replaced)
[ "$(calls_of dpkg-query "$calls")" = 1 ] || fail "replaced: a replaced database was not noticed: $calls"
[ -z "$(run_setup again)" ] || fail "again: asked although nothing changed"
# Another package list than the stamp's.
sed -i 's/^/cowsay /' "$stamp"
calls=$(run_setup list)
[ "$(calls_of dpkg-query "$calls")" = 1 ] || fail "list: a changed package list was not noticed: $calls"

# Missing packages are installed, and only they.
rm "$stamp"
printf 'qt6-wayland\nxdotool\n' >"$work/missing"
calls=$(run_setup missing)
grep -qx "apt-get install -y -qq --no-install-recommends qt6-wayland xdotool" <<<"$calls" ||
  fail "missing: not installed as expected: $calls"
echo "ok"
