#!/bin/sh
# Builds the scenario reader (the three file formats, the line texts, the writer) with clang's
# libFuzzer, AddressSanitizer and UBSan and runs it for a bounded time.
# Usage: bench/fuzz/run-scenario-reader-fuzz.sh [seconds] (default 60). Not part of the CMake build.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
out=${FUZZ_OUT:-$root/build-fuzz}
mkdir -p "$out/corpus-scenario"
platform=$(ls "$root"/src/platform/*.cpp | grep -v -e PresenceServer.cpp -e SignalBridge.cpp)
# shellcheck disable=SC2046,SC2086
clang++ -std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" $(pkg-config --cflags Qt6Core Qt6Network) \
    "$root/bench/fuzz/ScenarioReaderFuzz.cpp" "$root"/src/automaton/*.cpp "$root/src/automation/AutomationCodes.cpp" \
    "$root"/src/common/*.cpp $platform \
    $(pkg-config --libs Qt6Core Qt6Network) -o "$out/scenario-reader-fuzz"
# The test files of the three formats seed the corpus.
cp "$root"/tests/automaton/data/*.scn "$out/corpus-scenario/"
exec "$out/scenario-reader-fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -print_final_stats=1 \
    "$out/corpus-scenario"
