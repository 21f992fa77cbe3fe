#!/usr/bin/env bash
# Builds, then runs every test suite. Display suites start a private Xvfb per
# test process; the one xvfb-run starts here serves anything that asks for the
# caller's display. Then the same suites again under the sanitizers
# (scripts/run-sanitized-tests.sh, build folders of their own; set
# TONVANE_SANITIZERS to "address", "thread" or "" to choose fewer), and the
# fuzz targets. Arguments go to every ctest run. Every test has a time limit
# (TONVANE_TEST_TIMEOUT in tests/CMakeLists.txt; ctest's --timeout overrides
# it), so a test that hangs fails instead of holding the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
read -r -a sanitizers <<<"${TONVANE_SANITIZERS-address thread}"
if [ ${#sanitizers[@]} -gt 0 ]; then
  scripts/run-sanitized-tests.sh "${sanitizers[@]}" -- "$@"
fi

# Fuzz targets: every seed and kept input replayed, then a short run of each
# (FUZZ_CI_SECONDS, default 20 s) in build-fuzz/. TONVANE_FUZZ=0 skips them.
[ "${TONVANE_FUZZ:-1}" = 0 ] || scripts/fuzz.sh ci
