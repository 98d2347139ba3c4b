#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. CMAKE_BUILD_PARALLEL_LEVEL caps
# the build's jobs and CTEST_PARALLEL_LEVEL the tests that run at once (each one per core when
# unset). At the end it names each test that was skipped with what that test said about why.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=offscreen
# CTest's own summary names a skipped test but not its reason; its JUnit report holds each test's
# output.
report=Testing/last-run.xml
rm -f "$build/$report"
status=0
ctest --test-dir "$build" --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 300 \
  --output-junit "$report" || status=$?
if [ -f "$build/$report" ]; then
  # The output of every test that did not run, without GoogleTest's own lines.
  awk '
    /<testcase / { notrun = /status="notrun"/; match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7) }
    notrun && /<system-out>/ { out = 1; sub(/.*<system-out>/, "") }
    out {
      last = sub(/<\/system-out>.*/, "")
      if ($0 != "" && $0 !~ /^\[/ && $0 !~ /^(Running main\(\) from|Note: Google Test filter)/ && $0 !~ /: Skipped$/) {
        gsub(/&lt;/, "<"); gsub(/&gt;/, ">"); gsub(/&quot;/, "\""); gsub(/&apos;/, "'\''"); gsub(/&amp;/, "\\&")
        if (!said++) print "Skipped, and why:"
        print "  " name ": " $0
      }
      if (last) out = 0
    }
  ' "$build/$report"
fi
exit "$status"
