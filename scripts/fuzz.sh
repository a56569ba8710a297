#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs the scene reader fuzzer for about a minute on
# a scratch copy of its seed corpus (the corpus in the repository stays as it is), then the model
# import fuzzer briefly.
#   FUZZ_SECONDS          scene reader run time (default 60)
#   FUZZ_IMPORT_SECONDS   model import run time (default 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIVO_BUILD_FUZZERS=ON -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target scene_reader_fuzz model_import_fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/tests/fuzz/corpus/scene_reader" "$work/corpus"
mkdir -p "$work/artifacts"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
"$build/tests/fuzz/scene_reader_fuzz" "$work/corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -timeout=10 -artifact_prefix="$work/artifacts/" -print_final_stats=1 || status=$?
if [ "$status" -ne 0 ]; then
  mkdir -p "$root/build/fuzz-artifacts"
  cp -r "$work/artifacts/." "$root/build/fuzz-artifacts/" 2>/dev/null || true
  echo "scene_reader_fuzz failed; inputs kept in build/fuzz-artifacts" >&2
fi
[ "$status" -ne 0 ] && exit "$status"

# Model import starts a reader process per input, so it runs far fewer inputs per second.
cp -r "$root/tests/fuzz/corpus/model_import" "$work/import-corpus"
"$build/tests/fuzz/model_import_fuzz" "$work/import-corpus" -max_total_time="${FUZZ_IMPORT_SECONDS:-30}" \
  -rss_limit_mb=2048 -timeout=150 -artifact_prefix="$work/artifacts/" -print_final_stats=1 || status=$?
if [ "$status" -ne 0 ]; then
  mkdir -p "$root/build/fuzz-artifacts"
  cp -r "$work/artifacts/." "$root/build/fuzz-artifacts/" 2>/dev/null || true
  echo "model_import_fuzz failed; inputs kept in build/fuzz-artifacts" >&2
fi
exit "$status"
