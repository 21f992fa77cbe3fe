#!/usr/bin/env bash
# Renders the sample frame through the built Tonvaneofx bundle with a stored
# state that holds the analysis of that frame, as a host reopening a project
# would. Output: build/sample/sample-corrected.png (and the input beside it).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/sample
mkdir -p "$out"
build/tools/ofx/tonvane-ofx-sample "$out/sample.png" "$out/sample.state"
# The host keeps the hidden "Histogram Ready" with the project, beside the state.
build/tools/ofx/tonvane-ofx-host \
  --plugin build/bundles/Tonvaneofx.ofx.bundle \
  --in "$out/sample.png" --out "$out/sample-corrected.png" \
  --state "$out/sample.state" --param "Histogram Ready=1"
echo "rendered $out/sample-corrected.png from $out/sample.png"
