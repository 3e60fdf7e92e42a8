#!/bin/sh
# Builds the HTML label parser with clang's libFuzzer and AddressSanitizer and runs it for a
# bounded time. Usage: bench/fuzz/run-xhtml-fuzz.sh [seconds] (default 60). Not part of the
# CMake build.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_OUT:-$root/build-fuzz}
mkdir -p "$out/corpus"
src=$root/src/controls
# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -DQT_NO_KEYWORDS \
    -I"$root/src" $(pkg-config --cflags Qt6Gui) \
    "$root/bench/fuzz/XHtmlFuzz.cpp" "$src/XHtmlParser.cpp" "$src/XNamedColors.cpp" \
    "$root/src/widgets/SystemColors.cpp" "$root/src/widgets/ColorRef.cpp" \
    $(pkg-config --libs Qt6Gui) -o "$out/xhtml-fuzz"
for seed in 'Hello <B>bold</B> &amp; <I>it</I>' \
            '<FONT COLOR="Navy" SIZE="+2" FACE="Arial">x</FONT><BR><HR SIZE=3>' \
            '<CENTER><A HREF="https://example.com/">new</A></CENTER>&lt;&nbsp;&euro;'; do
    printf '%s' "$seed" > "$out/corpus/seed$(printf '%s' "$seed" | cksum | cut -d' ' -f1)"
done
exec "$out/xhtml-fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=5 "$out/corpus"
