#!/usr/bin/env bash
# Installs the packages, builds everything and runs every test (CTest), then the sanitizer build.
# Each phase prints its cost: CPU-minutes (user + system of every process it waited for) and wall.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${FLOWMILL_JOBS:-$(nproc)}  # FLOWMILL_JOBS caps the parallel build and test jobs

phase() {
  local name=$1; shift
  local t0 u0 s0 t1 u1 s1
  t0=$(date +%s.%N); children_cpu > "$times_file.0"; read -r u0 s0 < "$times_file.0"
  "$@"
  t1=$(date +%s.%N); children_cpu > "$times_file.0"; read -r u1 s1 < "$times_file.0"
  awk -v n="$name" -v u="$u0 $u1" -v s="$s0 $s1" -v w="$t0 $t1" 'BEGIN {
      split(u, a, " "); split(s, b, " "); split(w, c, " "); u = a[2] - a[1]; s = b[2] - b[1]
      printf "cost: %-15s %6.1f CPU-minutes (user %.1f, sys %.1f), %5.1f minutes wall\n",
             n, (u + s) / 60, u / 60, s / 60, (c[2] - c[1]) / 60 }' | tee -a "${FLOWMILL_COST_LOG:-/dev/null}"
}
# User and system seconds of this shell's waited-for children so far ('times' must run in this
# shell, not in a pipeline's subshell).
times_file=$(mktemp); trap 'rm -f "$times_file" "$times_file.0"' EXIT
children_cpu() { times > "$times_file"; awk 'NR == 2 { print seconds($1), seconds($2) }
  function seconds(t,  m) { split(t, m, "m"); return m[1] * 60 + m[2] }' "$times_file"; }

# The cases that skipped, each with its reason (a case that needs a right names it), from the
# CTest log of build folder $1.
skipped_cases() {
  awk '/: Skipped$/ { getline reason }
       /^\[  SKIPPED \] .* ms\)$/ { sub(/^\[  SKIPPED \] /, ""); sub(/ \([0-9]+ ms\)$/, "")
                                     print "  " $0 ": " reason; reason = "" }' \
    "$1/Testing/Temporary/LastTest.log" | sort -u
}
report_skipped() {
  [ -f "$1/Testing/Temporary/LastTest.log" ] || return 0
  local cases; cases=$(skipped_cases "$1")
  if [ -n "$cases" ]; then echo "Skipped cases and why:"; echo "$cases"; fi
}

phase configure cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
phase build cmake --build build -j"$jobs"
phase tests bash -c "cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$jobs --timeout 300"
report_skipped build
# Once more with presence names in the environment, as beside a named instance: the tests that
# meet presence sockets must not depend on the designed names.
phase presence-env bash -c "cd build && FLOWMILL_PRESENCE_NAME=fmv2-env-$$ RERUZOZIZ_PRESENCE_NAME=fmv2-tool-env-$$ \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$jobs --timeout 300 -R '^(platform|automaton|reruzoziz)/|Presence'"

if [ "${FLOWMILL_SKIP_SANITIZERS:-0}" != "1" ]; then
  phase asan-configure cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DFLOWMILL_SANITIZE=ON \
    -DFLOWMILL_BENCH=OFF
  phase asan-build cmake --build build-asan -j"$jobs"
  phase asan-tests bash -c "cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
     UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$jobs --timeout 600"
  report_skipped build-asan
fi
