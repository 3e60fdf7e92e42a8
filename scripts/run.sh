#!/usr/bin/env bash
# Installs the packages, builds and runs the traffic program's current main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"${FLOWMILL_JOBS:-$(nproc)}"
if [ -x build/tools/flowmill-loopback/flowmill-loopback ]; then
  exec build/tools/flowmill-loopback/flowmill-loopback --seconds 3 "$@"
fi
echo "FlowmillV2: the traffic program's window and the loopback demo are not built yet."
echo "What exists: the platform layer, the trace writer and the process list (src/), with their tests (scripts/test.sh)."
