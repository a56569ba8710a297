#!/usr/bin/env bash
# Sets up the machine, builds the editor (optimised) and starts it with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_TESTS=OFF -DKIVO_WERROR=OFF >/dev/null
cmake --build "$root/build/release" -j"$(nproc)"
if [ -x "$root/build/release/kivo" ]; then
  exec "$root/build/release/kivo" "$@"
fi
echo "The editor program is not part of this build yet; the libraries and benchmarks were built."
