#!/usr/bin/env bash
# Sets up the machine, builds the project and runs every test:
#   1. the tests, built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. an optimised build that runs each benchmark in a short mode.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DKIVO_SANITIZE=ON -DKIVO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build/asan" -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$root/build/asan" -j"$jobs" --output-on-failure

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j"$jobs"
ctest --test-dir "$root/build/release" -L bench --output-on-failure
