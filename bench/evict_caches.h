// Lets a benchmark time an operation on data that is not in the processor's caches.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivo::bench {

// Writes a buffer larger than the last-level cache, so whatever was cached before is gone.
inline void evictCaches() {
    static std::vector<uint8_t> buffer(size_t(96) << 20);
    static uint8_t round = 0;
    ++round;
    for (size_t i = 0; i < buffer.size(); i += 64) buffer[i] = round;
    benchmark::ClobberMemory();
}

}  // namespace kivo::bench
