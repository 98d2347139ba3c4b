#!/usr/bin/env bash
# The scripts do what they say before anything heavy runs, and honour the user's settings:
# - run.sh takes its session's lock before setup.sh and build.sh, checks its settings (the desktop,
#   the runtime folder, --port) before them, and builds only the program (and the card simulator
#   where it starts one);
# - build.sh runs CMAKE_BUILD_PARALLEL_LEVEL jobs, one per core when it is unset;
# - test.sh runs CTEST_PARALLEL_LEVEL tests at once, one per core when it is unset, and names each
#   skipped test with its reason;
# - asan_test.sh and tsan_test.sh give their test programs the build's folder for temporary files,
#   as CTest gives its tests.
# The scripts run from a copy of the scripts folder whose setup.sh and build.sh are stand-ins that
# log their calls; ninja, ctest and cmake are stand-ins on PATH.
#   bash script_settings_test.sh <source folder>
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

root=$work/root
mkdir -p "$root/scripts" "$work/fakes"
cp "$source_dir"/scripts/{run.sh,session.sh,runtime_folder.sh,build.sh,test.sh,asan_test.sh,tsan_test.sh,tsan.supp} \
  "$root/scripts/"
export TRAVON_TEST_LOG=$work/calls BUILD_DIR=$work/build
# setup.sh and build.sh log whether the session's lock of the program named in TRAVON_TEST_PROGRAM
# is held by someone else then; build.sh ends with TRAVON_TEST_BUILD_STATUS (0 by default).
cat >"$root/scripts/setup.sh" <<'EOF_FAKE'
#!/usr/bin/env bash
lock=$BUILD_DIR/sessions/${TRAVON_TEST_PROGRAM:-none}
if [ -e "$lock" ] && ! flock -n "$lock" true; then state=locked; else state=unlocked; fi
echo "setup.sh $state" >>"$TRAVON_TEST_LOG"
EOF_FAKE
cat >"$root/scripts/build.sh" <<'EOF_FAKE'
#!/usr/bin/env bash
lock=$BUILD_DIR/sessions/${TRAVON_TEST_PROGRAM:-none}
if [ -e "$lock" ] && ! flock -n "$lock" true; then state=locked; else state=unlocked; fi
echo "build.sh $state $*" >>"$TRAVON_TEST_LOG"
exit "${TRAVON_TEST_BUILD_STATUS:-0}"
EOF_FAKE
# ctest also writes a report, as CTest does, in which one test was skipped and said why.
cat >"$work/fakes/ctest" <<'EOF_FAKE'
#!/usr/bin/env bash
echo "ctest $*" >>"$TRAVON_TEST_LOG"
while [ $# -gt 0 ]; do
  case $1 in
    --test-dir) dir=$2; shift ;;
    --output-junit) report=$2; shift ;;
  esac
  shift
done
[ -z "${report:-}" ] || cat >"$dir/$report" <<'EOF_REPORT'
<testsuite name="(empty)" tests="2">
	<testcase name="Some.Runs" classname="Some.Runs" time="0.1" status="run">
		<system-out>Running main() from main.cpp
[ RUN      ] Some.Runs
</system-out>
	</testcase>
	<testcase name="Some.Skips" classname="Some.Skips" time="0.1" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>Running main() from main.cpp
[ RUN      ] Some.Skips
some_test.cpp:12: Skipped
needs root: the child runs as nobody &amp; so on
[  SKIPPED ] Some.Skips (3 ms)
</system-out>
	</testcase>
</testsuite>
EOF_REPORT
EOF_FAKE
for tool in ninja cmake; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"$TRAVON_TEST_LOG"\n' "$tool" >"$work/fakes/$tool"
done
chmod +x "$root/scripts"/*.sh "$work/fakes"/*
export PATH=$work/fakes:$PATH
cores=$(nproc)
# The user's runtime folder for run.sh, and a device the user may open.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
device=$work/ttyUSB7
: >"$device"

# expect CASE EXPECTED-CALLS: the calls logged since the last check are EXPECTED-CALLS.
expect() {
  local calls
  calls=$(cat "$work/calls" 2>/dev/null)
  rm -f "$work/calls"
  [ "$calls" = "$2" ] || fail "$1: the calls were
$calls
expected
$2"
}

# run.sh: the build stand-in fails, so that run.sh ends before it starts anything.
for case in "TravonMain|TravonMain TravonSim" "TravonConfig|TravonConfig TravonSim" "TravonLayout|TravonLayout" \
  "TravonMain --port $device|TravonMain"; do
  args=${case%%|*}
  program=${args%% *}
  # shellcheck disable=SC2086
  said=$(TRAVON_TEST_PROGRAM=$program TRAVON_TEST_BUILD_STATUS=3 QT_QPA_PLATFORM=offscreen \
    bash "$root/scripts/run.sh" $args 2>&1 </dev/null)
  status=$?
  [ "$status" = 3 ] || fail "run.sh $args: status $status (3, the build's, expected): $said"
  expect "run.sh $args" "setup.sh locked
build.sh locked ${case#*|}"
done
# A wrong setting is refused before setup.sh and build.sh run, with what is wrong.
no_folder=$work/no-folder
for case in \
  "without a desktop|env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM|TravonConfig|run.sh: no desktop session (DISPLAY and WAYLAND_DISPLAY are empty); TravonConfig needs one" \
  "with a runtime folder that is not there|env XDG_RUNTIME_DIR=$no_folder QT_QPA_PLATFORM=offscreen|TravonMain|run.sh: $no_folder/travon-$EUID cannot be used: it does not exist, and neither does $no_folder;" \
  "with a port that is not there|env QT_QPA_PLATFORM=offscreen|TravonConfig --port $work/ttyUSB9|run.sh: $work/ttyUSB9 does not exist; is the adapter plugged in?"; do
  IFS='|' read -r name settings args message <<<"$case"
  # shellcheck disable=SC2086
  said=$($settings TRAVON_TEST_PROGRAM=${args%% *} bash "$root/scripts/run.sh" $args 2>&1 </dev/null)
  status=$?
  [ "$status" = 1 ] || fail "run.sh $name: status $status (1 expected): $said"
  [[ "$said" == "$message"* ]] || fail "run.sh $name said: $said"
  expect "run.sh $name" ""
done

# build.sh (the real one) on a configured build folder.
mkdir -p "$BUILD_DIR" && touch "$BUILD_DIR/build.ninja"
CMAKE_BUILD_PARALLEL_LEVEL=3 bash "$source_dir/scripts/build.sh" TravonMain TravonSim ||
  fail "build.sh failed"
expect "build.sh with CMAKE_BUILD_PARALLEL_LEVEL=3" "ninja -j 3 TravonMain TravonSim"
env -u CMAKE_BUILD_PARALLEL_LEVEL bash "$source_dir/scripts/build.sh" || fail "build.sh failed"
expect "build.sh without CMAKE_BUILD_PARALLEL_LEVEL" "ninja -j $cores"

# test.sh, which names the skipped tests with their reasons.
mkdir -p "$BUILD_DIR/Testing"
for level in 5 ""; do
  if [ -n "$level" ]; then setting=(CTEST_PARALLEL_LEVEL=$level); else setting=(-u CTEST_PARALLEL_LEVEL); fi
  said=$(env "${setting[@]}" bash "$root/scripts/test.sh" 2>&1) || fail "test.sh ${setting[*]} failed: $said"
  expect "test.sh ${setting[*]}" "setup.sh unlocked
build.sh unlocked 
ctest --test-dir $BUILD_DIR --output-on-failure --parallel ${level:-$cores} --timeout 300 --output-junit Testing/last-run.xml"
  [ "$said" = "Skipped, and why:
  Some.Skips: needs root: the child runs as nobody & so on" ] || fail "test.sh ${setting[*]} said: $said"
done

# asan_test.sh and tsan_test.sh: each test program says where its temporary files go.
for script in asan tsan; do
  build=$work/build-$script
  mkdir -p "$build/tests"
  for program in test_control test_config test_dispatcher_gui test_core_gui test_bus test_simulator test_script test_core; do
    printf '#!/usr/bin/env bash\necho "${0##*/} TMPDIR=${TMPDIR:-} TEST_TMPDIR=${TEST_TMPDIR:-}" >>"$TRAVON_TEST_LOG"\n' \
      >"$build/tests/$program"
    chmod +x "$build/tests/$program"
  done
  upper=${script^^}
  env -u TMPDIR -u TEST_TMPDIR "${upper}_BUILD_DIR=$build" bash "$root/scripts/${script}_test.sh" >/dev/null 2>&1 ||
    fail "${script}_test.sh failed"
  grep '^test_' "$work/calls" >"$work/programs"
  rm -f "$work/calls"
  [ -s "$work/programs" ] || fail "${script}_test.sh ran no test program"
  while read -r program tmpdir test_tmpdir; do
    [ "$tmpdir $test_tmpdir" = "TMPDIR=$build/test-tmp TEST_TMPDIR=$build/test-tmp" ] ||
      fail "${script}_test.sh ran $program with $tmpdir $test_tmpdir"
  done <"$work/programs"
  [ -d "$build/test-tmp" ] || fail "${script}_test.sh did not make $build/test-tmp"
done

[ "$failures" -eq 0 ] && echo "ok"
