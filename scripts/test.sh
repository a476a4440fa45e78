#!/usr/bin/env bash
# Sets up the machine, builds with warnings as errors and runs every test.
#   scripts/test.sh              the normal build, in build/
#   scripts/test.sh --sanitize   AddressSanitizer and UBSan, in build-sanitize/, without the tests
#                                that start the browser engine (label "engine"): Chromium forks
#                                its helper processes from a threaded process, which deadlocks
#                                the sanitizer's allocator in the child.
# Extra arguments after the options go to ctest (for example -R core).
# After a full run of the normal build, each fuzzer runs briefly (scripts/fuzz.sh, in build-fuzz/,
# $ZOLVUE_FUZZ_SECONDS each, default 15); a crash fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

options=(-DZOLVUE_WERROR=ON)
ctest_options=()
fuzz=1
export ZOLVUE_BUILD_DIR=${ZOLVUE_BUILD_DIR:-build}
if [ "${1:-}" = "--sanitize" ]; then
  shift
  options+=(-DZOLVUE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ZOLVUE_BUILD_DIR=build-sanitize
  # Qt and the browser engine keep caches alive until exit; leaks are not what this run is for.
  # Chromium inside Qt WebEngine frees some objects with a differently sized delete.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0}
  ctest_options+=(-LE engine)
  fuzz=0
fi

bash scripts/setup.sh
bash scripts/build.sh "${options[@]}"

# Chromium refuses to start as root with its sandbox on; a normal user keeps it.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

# The desktop tests need an X server for the tray; Xvfb gives every run its own. Without
# -noreset the server resets whenever its last client leaves, and a test that connects just then
# is turned away.
(cd "$ZOLVUE_BUILD_DIR" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure --timeout 300 "${ctest_options[@]}" "$@")

if [ "$fuzz" = 1 ] && [ $# -eq 0 ]; then bash scripts/fuzz.sh "${ZOLVUE_FUZZ_SECONDS:-15}"; fi
