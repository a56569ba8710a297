#!/usr/bin/env bash
# Sets up the machine, builds the project and runs every test:
#   1. an optimised build that runs each benchmark in a short mode;
#   2. the tests, built with AddressSanitizer and UndefinedBehaviorSanitizer (last, so the
#      closing lines are the test summary).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j"$jobs"
if ls "$root"/bench/*.cpp >/dev/null 2>&1; then
  # Print only the benchmark tables; a crashing benchmark still fails the run.
  bench_log="$root/build/release/benchmarks.log"
  status=0
  ctest --test-dir "$root/build/release" -L bench --output-on-failure -V >"$bench_log" 2>&1 || status=$?
  grep -E '^[0-9]+: ' "$bench_log" | sed -E 's/^[0-9]+: //' | grep -vE '^(Test command|Environment|Test timeout|Working Directory|Testing:|Test time|Test #)' || true
  [ $status -eq 0 ] || { tail -40 "$bench_log"; exit $status; }
fi

cmake -S "$root" -B "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DKIVO_SANITIZE=ON -DKIVO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build/asan" -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$root/build/asan" -j"$jobs" --output-on-failure
