#!/usr/bin/env bash
# Builds the suite again with sanitizers, each in a folder of its own, and runs
# it: every test under AddressSanitizer + UndefinedBehaviorSanitizer with the
# leak checker on (build-asan), then the tests that use threads (ctest label
# "tsan") under ThreadSanitizer (build-tsan). Benchmarks are not built.
#
#   scripts/run-sanitized-tests.sh [address] [thread] [-- CTEST ARGS...]
#
# Without a sanitizer named, both run. Any report fails the test that made it;
# the only ones dropped are listed in tests/sanitizers/*.supp (ThreadSanitizer
# has none). Tests whose only failure is LeakSanitizer's own tracer crashing
# at exit run once more. To run one test by hand, export the *SAN_OPTIONS this
# script prints.
set -euo pipefail
cd "$(dirname "$0")/.."

kinds=()
while [ $# -gt 0 ]; do
  case "$1" in
    address | thread) kinds+=("$1") ;;
    --) shift; break ;;
    *) echo "usage: $0 [address] [thread] [-- CTEST ARGS...]" >&2; exit 2 ;;
  esac
  shift
done
[ ${#kinds[@]} -gt 0 ] || kinds=(address thread)

supp="$PWD/tests/sanitizers"
jobs="$(nproc)"
status=0

export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="second_deadlock_stack=1"

# build folder, sanitizer, then ctest arguments
run() {
  local build="$1" kind="$2"
  shift 2
  local start=$SECONDS
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVANE_SANITIZE="$kind" \
    -DTONVANE_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j"$jobs"
  local built=$SECONDS
  echo "== $kind: built in $((built - start)) s; running tests"
  env | grep -E '^(ASAN|LSAN|UBSAN|TSAN)_OPTIONS=' | sed 's/^/   /'
  # The display suites start their own Xvfb; this one serves anything that
  # asks for the caller's display.
  if ! xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
      ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"; then
    # LeakSanitizer's stop-the-world tracer now and then crashes at exit, after
    # the test has passed ("Tracer caught signal 11"): a fault of the tool,
    # not a finding. When that is every failure, those tests run once more.
    local testing="$build/Testing/Temporary"
    local failed crashed
    failed=$(grep -c . "$testing/LastTestsFailed.log" 2>/dev/null || true)
    crashed=$(grep -c 'LeakSanitizer has encountered a fatal error' "$testing/LastTest.log" 2>/dev/null || true)
    if [ "$kind" = address ] && [ "${failed:-0}" -gt 0 ] && [ "$failed" = "$crashed" ]; then
      echo "== $kind: $failed test(s) failed only by the leak checker's tracer crashing; running them again"
      xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
        ctest --test-dir "$build" --output-on-failure --rerun-failed || status=1
    else
      status=1
    fi
  fi
  echo "== $kind: tests ran in $((SECONDS - built)) s"
}

for kind in "${kinds[@]}"; do
  case "$kind" in
    address) run build-asan address "$@" ;;
    thread) run build-tsan thread -L tsan "$@" ;;
  esac
done
exit $status
