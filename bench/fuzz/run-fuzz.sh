#!/bin/sh
# Builds one fuzz target with clang's libFuzzer, AddressSanitizer and UBSan (the project's CMake
# build, every library instrumented) and runs it for a bounded time over a copy of its seed corpus.
# Usage: bench/fuzz/run-fuzz.sh NAME [seconds] [libFuzzer options...]   (NAME: the NAMEFuzz.cpp
# beside this script; seconds default 60). Findings land in build-fuzz/findings-NAME.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
name=${1:?usage: run-fuzz.sh NAME [seconds] [libFuzzer options...]}
seconds=${2:-60}
[ $# -ge 2 ] && shift 2 || shift $#
out=${FUZZ_OUT:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLOWMILL_LIBFUZZER=ON \
    -DFLOWMILL_BENCH=OFF > /dev/null
cmake --build "$out" -j"${FLOWMILL_JOBS:-$(nproc)}" --target "fuzz_$name"
corpus=$out/corpus-$name
mkdir -p "$corpus" "$out/findings-$name"
seeds=$(ctest --test-dir "$out" -R "^fuzz_$name\$" --show-only=json-v1 |
        python3 -c 'import json,sys; print(json.load(sys.stdin)["tests"][0]["command"][-1])')
cp "$seeds"/* "$corpus"/
exec "$out/bench/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/findings-$name/" "$@" "$corpus"
