#!/usr/bin/env bash
# Sets up the machine, builds the project and runs every test:
#   1. an optimised build that runs the tests that need no display and each benchmark in a
#      short mode;
#   2. every fuzzer, briefly, on its seed corpus;
#   3. the tests, built with AddressSanitizer and UndefinedBehaviorSanitizer (last, so the
#      closing lines are the test summary).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_TESTS=ON -DKIVO_BUILD_GL_TESTS=OFF -DKIVO_WERROR=ON >/dev/null
cmake --build "$root/build/release" -j"$jobs"
# The optimised code behaves as the sanitizer build does: the same tests, without a display.
release_log="$root/build/release/tests.log"
status=0
ctest --test-dir "$root/build/release" -LE bench -j"$jobs" --output-on-failure >"$release_log" 2>&1 || status=$?
[ $status -eq 0 ] || { tail -60 "$release_log"; exit $status; }
tail -3 "$release_log"
if ls "$root"/bench/*.cpp >/dev/null 2>&1; then
  # Each benchmark writes Google Benchmark's JSON; print those as tables. A crashing benchmark
  # still fails the run.
  results="$root/build/release/bench-results"
  rm -rf "$results"
  mkdir -p "$results"
  bench_log="$root/build/release/benchmarks.log"
  status=0
  ctest --test-dir "$root/build/release" -L bench --output-on-failure >"$bench_log" 2>&1 || status=$?
  [ $status -eq 0 ] || { tail -40 "$bench_log"; exit $status; }
  node "$root/scripts/bench-tables.js" "$results"/*.json
fi

fuzz_log="$root/build/fuzz.log"
mkdir -p "$root/build"
if ! FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash "$root/scripts/fuzz.sh" >"$fuzz_log" 2>&1; then
  tail -60 "$fuzz_log"
  exit 1
fi
grep -E '^(== |stat::number_of_executed_units|Done )' "$fuzz_log" || true

cmake -S "$root" -B "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DKIVO_SANITIZE=ON -DKIVO_BUILD_BENCHMARKS=OFF -DKIVO_WERROR=ON >/dev/null
cmake --build "$root/build/asan" -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$root/build/asan" -j"$jobs" --output-on-failure
