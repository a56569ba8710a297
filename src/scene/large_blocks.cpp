#include "scene/large_blocks.h"

#include <sys/mman.h>

#include <cstdint>

namespace kivo {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t roundUpToHugePages(size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

}  // namespace

void* mapLargeBlock(size_t bytes) {
    const size_t size = roundUpToHugePages(bytes);
    // Map one huge page more than needed and cut the ends off, so the block starts on a huge
    // page boundary: only whole aligned 2 MB ranges can become huge pages.
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const uintptr_t end = start + size + kHugePage;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Advice only: where huge pages are off the block works the same, one small page at a time.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void freeLargeBlock(void* block, size_t bytes) {
    if (block != nullptr) ::munmap(block, roundUpToHugePages(bytes));
}

}  // namespace kivo
