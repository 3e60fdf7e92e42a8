#!/bin/sh
# Builds the context loader (layout check, conversion of the older layouts, the field list) with
# clang's libFuzzer, AddressSanitizer and UBSan and runs it for a bounded time.
# Usage: bench/fuzz/run-context-loader-fuzz.sh [seconds] (default 60). Not part of the CMake build.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
out=${FUZZ_OUT:-$root/build-fuzz}
mkdir -p "$out/corpus-context"
# The core with what it stands on; the platform's two Qt objects need moc and are not used here.
platform=$(ls "$root"/src/platform/*.cpp | grep -v -e PresenceServer.cpp -e SignalBridge.cpp)
# shellcheck disable=SC2046,SC2086
clang++ -std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" $(pkg-config --cflags Qt6Core Qt6Network) \
    "$root/bench/fuzz/ContextLoaderFuzz.cpp" "$root"/src/core/*.cpp "$root"/src/common/*.cpp $platform \
    $(pkg-config --libs Qt6Core Qt6Network) -o "$out/context-loader-fuzz"
# One seed per layout (selector byte, then a zeroed file) so that every conversion is reached, and
# one that lists the current layout.
for layout in 0 1 2 3 4 5 64; do
    printf "\\$(printf '%03o' "$layout")" > "$out/corpus-context/seed-layout-$layout"
done
exec "$out/context-loader-fuzz" -max_total_time="$seconds" -max_len=81100 -timeout=10 -print_final_stats=1 \
    "$out/corpus-context"
