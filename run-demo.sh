#!/usr/bin/env bash
# Installs what is missing, builds the programs it runs, then the demo of
# tools/demo/demo.sh: raw FID words to a processed, stored 2D spectrum.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build=${VL_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
log="$build/demo-build.log"
# Only the programs the demo runs: the tests are ./run-tests.sh's to build.
if ! cmake --build "$build" -j "$jobs" --target halcinet vorlund trunovix wexmoran >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
exec tools/demo/demo.sh "$build/bin"
