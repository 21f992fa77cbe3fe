#!/usr/bin/env bash
# Renders the sample frame through the built OpenFX bundle with the test host.
set -euo pipefail
cd "$(dirname "$0")/.."
exec tools/ofx/render-sample.sh "$@"
