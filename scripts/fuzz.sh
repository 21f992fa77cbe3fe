#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UBSan) in
# build-fuzz/ and runs them.
#
#   scripts/fuzz.sh ci                  replays every target's seeds and kept
#                                       inputs, then fuzzes each for
#                                       FUZZ_CI_SECONDS (default 20) seconds
#   scripts/fuzz.sh run SECONDS [T...]  fuzzes the targets T (default: all) for
#                                       SECONDS each; the corpora grow in
#                                       build-fuzz/fuzz/corpus/
#
# FUZZ_JOBS (default 3) targets run at once, one process each; the build uses
# FUZZ_BUILD_JOBS (default: every core). Inputs that fail are written to
# build-fuzz/fuzz/findings/; rerun one with `build-fuzz/tests/fuzz/TARGET FILE`.
# Seeds are made by build-fuzz/tests/fuzz/make_fuzz_seeds; inputs kept because
# they once found a fault are in tests/fuzz/regressions/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
work=$build/fuzz

all_targets=(component_state_fuzzer ofx_state_fuzzer aex_sequence_fuzzer preset_fuzzer png_reader_fuzzer
             pfm_reader_fuzzer)

usage() {
  sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

mode=${1:-}
case "$mode" in
  ci)
    [ $# -eq 1 ] || usage
    seconds=${FUZZ_CI_SECONDS:-20}
    targets=("${all_targets[@]}")
    ;;
  run)
    [ $# -ge 2 ] || usage
    seconds=$2
    shift 2
    targets=("$@")
    [ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
    ;;
  *) usage ;;
esac
[[ "$seconds" =~ ^[0-9]+$ ]] || usage
for t in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $t "* ]] || { echo "unknown target: $t" >&2; exit 2; }
done

# Leaks are checked per input by libFuzzer; programs run during the build are
# instrumented too and need not be leak-free.
export ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTONVANE_BUILD_FUZZERS=ON -DTONVANE_BUILD_TESTS=OFF -DTONVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}" make_fuzz_seeds

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:verify_asan_link_order=0"
export UBSAN_OPTIONS="suppressions=$root/tests/sanitizers/ubsan.supp:halt_on_error=1:print_stacktrace=1"
# The display is never needed; a plug-in must not reach the caller's.
export DISPLAY=

rm -rf "$work/seeds" "$work/logs" "$work/ci"
mkdir -p "$work/findings" "$work/logs"
# The seeds program unloads the After Effects plug-in, whose fonts are not
# freed then (a known fault); the targets never unload a plug-in.
ASAN_OPTIONS=detect_leaks=0 "$build/tests/fuzz/make_fuzz_seeds" "$work/seeds"

# Longest input each target is fuzzed with (replays read every input whole).
max_len() {
  case "$1" in
    preset_fuzzer) echo 32768 ;;
    png_reader_fuzzer|pfm_reader_fuzzer) echo 4096 ;;
    *) echo 8192 ;;
  esac
}

# One target: the replay, then the timed run. Its output goes to its log.
run_target() {
  local t=$1 bin=$build/tests/fuzz/$1
  local kept=$root/tests/fuzz/regressions/$t corpus
  local inputs=("$work/seeds/$t")
  [ -d "$kept" ] && inputs+=("$kept")
  local options=(-timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/findings/$t-")
  [ -f "$root/tests/fuzz/$t.dict" ] && options+=(-dict="$root/tests/fuzz/$t.dict")

  echo "== replay: ${inputs[*]}"
  "${pin[@]}" "$bin" "${options[@]}" -runs=0 "${inputs[@]}" || return 1
  if [ "$mode" = ci ]; then
    corpus=$work/ci/$t   # thrown away: CI starts from the seeds each time
  else
    corpus=$work/corpus/$t
  fi
  mkdir -p "$corpus"
  cp -n "$work/seeds/$t"/* "$corpus"/
  echo "== fuzz: $seconds s"
  "${pin[@]}" "$bin" "${options[@]}" -max_len="$(max_len "$t")" -max_total_time="$seconds" "$corpus" || return 1
}

jobs_at_once=${FUZZ_JOBS:-3}
# The targets share that many cores and no more: the plug-ins' render
# threads (one per core of the machine) stay on them too.
cores=$(nproc)
pin=()
if [ "$cores" -gt "$jobs_at_once" ] && command -v taskset >/dev/null &&
   taskset -c "$((cores - jobs_at_once))-$((cores - 1))" true 2>/dev/null; then
  pin=(taskset -c "$((cores - jobs_at_once))-$((cores - 1))")
fi
declare -A pid_of
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_at_once" ]; do
    wait -n || true
  done
  run_target "$t" >"$work/logs/$t.log" 2>&1 &
  pid_of[$t]=$!
done

passed=0
failed=0
for t in "${targets[@]}"; do
  if wait "${pid_of[$t]}"; then
    passed=$((passed + 1))
    runs=$(grep -ho 'stat::number_of_executed_units: [0-9]*' "$work/logs/$t.log" | tail -1 | grep -o '[0-9]*$' || true)
    echo "fuzz: $t ok (${runs:-?} inputs in the timed run)"
  else
    failed=$((failed + 1))
    echo "fuzz: $t FOUND A FAULT; the end of $work/logs/$t.log:"
    tail -n 60 "$work/logs/$t.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
