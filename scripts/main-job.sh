#!/usr/bin/env bash
# Builds both plug-ins and renders a sample frame through the OpenFX plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ls -d build/bundles/*/ 2>/dev/null || true
if [ -x build/tools/ofx/tonvane-ofx-host ] && [ -x scripts/render-sample.sh ]; then
  scripts/render-sample.sh
fi
