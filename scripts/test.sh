#!/usr/bin/env bash
# Installs the packages, builds everything and runs every test (CTest), then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${FLOWMILL_JOBS:-$(nproc)}  # FLOWMILL_JOBS caps the parallel build and test jobs

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 300)

if [ "${FLOWMILL_SKIP_SANITIZERS:-0}" != "1" ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DFLOWMILL_SANITIZE=ON -DFLOWMILL_BENCH=OFF
  cmake --build build-asan -j"$jobs"
  (cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
     UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs" --timeout 600)
fi
