#!/usr/bin/env bash
# Builds, then runs every test suite. Editor and window tests need a display:
# they run on a private Xvfb server started here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
