#!/usr/bin/env bash
# Sets up the machine, builds the editor (optimised, without tests or benchmarks, in a build
# folder of its own) and starts it with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/editor" -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_TESTS=OFF \
  -DKIVO_BUILD_BENCHMARKS=OFF -DKIVO_WERROR=OFF >/dev/null
cmake --build "$root/build/editor" -j"$(nproc)" --target kivo
exec "$root/build/editor/kivo" "$@"
