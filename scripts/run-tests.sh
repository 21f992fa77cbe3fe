#!/usr/bin/env bash
# Builds, then runs every test suite. Display suites start a private Xvfb per
# test process; the one xvfb-run starts here serves anything that asks for the
# caller's display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
