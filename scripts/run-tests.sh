#!/usr/bin/env bash
# Builds, then runs every test suite. Display suites start a private Xvfb per
# test process; the one xvfb-run starts here serves anything that asks for the
# caller's display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"

# Fuzz targets: every seed and kept input replayed, then a short run of each
# (FUZZ_CI_SECONDS, default 20 s) in build-fuzz/. TONVANE_FUZZ=0 skips them.
[ "${TONVANE_FUZZ:-1}" = 0 ] || scripts/fuzz.sh ci
