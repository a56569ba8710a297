#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs the scene reader fuzzer for about a minute, then
# the request parser's for a quarter of that, each on a scratch copy of its seed corpus (the
# corpus in the repository stays as it is).
#   FUZZ_SECONDS   total run time (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIVO_BUILD_FUZZERS=ON -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target scene_reader_fuzz http_request_fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/tests/fuzz/corpus/scene_reader" "$work/corpus"
mkdir -p "$work/artifacts"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
"$build/tests/fuzz/scene_reader_fuzz" "$work/corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -timeout=10 -artifact_prefix="$work/artifacts/" -print_final_stats=1 || status=$?
# The preview server's request parser, for a quarter of the time.
if [ "$status" -eq 0 ]; then
  cp -r "$root/tests/fuzz/corpus/http_request" "$work/http_corpus"
  "$build/tests/fuzz/http_request_fuzz" "$work/http_corpus" -max_total_time="$(( (seconds + 3) / 4 ))" \
    -max_len=20000 -timeout=10 -artifact_prefix="$work/artifacts/" -print_final_stats=1 || status=$?
fi
if [ "$status" -ne 0 ]; then
  mkdir -p "$root/build/fuzz-artifacts"
  cp -r "$work/artifacts/." "$root/build/fuzz-artifacts/" 2>/dev/null || true
  echo "a fuzzer failed; inputs kept in build/fuzz-artifacts" >&2
fi
exit "$status"
