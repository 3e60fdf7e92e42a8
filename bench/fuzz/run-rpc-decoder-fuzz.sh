#!/bin/sh
# Builds the RPC request decoder with clang's libFuzzer, AddressSanitizer and UBSan and runs it for
# a bounded time. Usage: bench/fuzz/run-rpc-decoder-fuzz.sh [seconds] (default 30).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-30}
out=${FUZZ_OUT:-$root/build-fuzz}
mkdir -p "$out/corpus-rpc"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" \
    "$root/bench/fuzz/RpcDecoderFuzz.cpp" \
    "$root/src/automation/RpcWire.cpp" \
    "$root/src/automation/AutomationCodes.cpp" \
    -o "$out/rpc-decoder-fuzz"
# A valid sender-command request seeds the corpus so the fuzzer starts past the header checks.
printf 'FMRQ\001\000\000\000\001\000\000\000\134\002\000\000\010\000\000\000' > "$out/corpus-rpc/seed-command"
exec "$out/rpc-decoder-fuzz" -max_total_time="$seconds" -print_final_stats=1 "$out/corpus-rpc"
