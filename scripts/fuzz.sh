#!/usr/bin/env bash
# Builds every libFuzzer target (tests/fuzz/<name>_fuzz.cpp) with clang and runs each in turn on a
# scratch copy of its seed corpus (tests/fuzz/corpus/<name without _fuzz>, when there is one) with
# its dictionary (tests/fuzz/<name>.dict, when there is one). The repository's corpora stay as they are.
#   FUZZ_SECONDS   total run time, shared evenly between the targets (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
seconds=${FUZZ_SECONDS:-60}

targets=()
for source in "$root"/tests/fuzz/*_fuzz.cpp; do
  [ -e "$source" ] || continue
  targets+=("$(basename "$source" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in tests/fuzz" >&2
  exit 1
fi
per_target=$(( seconds / ${#targets[@]} ))
[ "$per_target" -ge 1 ] || per_target=1

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIVO_BUILD_FUZZERS=ON -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for name in "${targets[@]}"; do
  echo "== $name: ${per_target}s"
  corpus="$work/$name/corpus"
  artifacts="$work/$name/artifacts"
  mkdir -p "$corpus" "$artifacts"
  seeds="$root/tests/fuzz/corpus/${name%_fuzz}"
  [ -d "$seeds" ] && cp -r "$seeds/." "$corpus/"
  options=(-max_total_time="$per_target" -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$artifacts/"
    -print_final_stats=1)
  dict="$root/tests/fuzz/$name.dict"
  if [ -f "$dict" ]; then
    options+=(-dict="$dict")
  else
    echo "note: $name has no dictionary (tests/fuzz/$name.dict)" >&2
  fi
  status=0
  "$build/tests/fuzz/$name" "$corpus" "${options[@]}" || status=$?
  if [ "$status" -ne 0 ]; then
    mkdir -p "$root/build/fuzz-artifacts/$name"
    cp -r "$artifacts/." "$root/build/fuzz-artifacts/$name/" 2>/dev/null || true
    echo "$name failed; inputs kept in build/fuzz-artifacts/$name" >&2
    failed=1
  fi
done
exit "$failed"
