// Memory for large arrays straight from the kernel: aligned to and advised for huge pages, so
// that filling a new array of many megabytes takes one page fault per 2 MB rather than one per
// 4 kB (each fault costs far more than the zeroing it does), and random access into it misses
// the address translation caches less. Smaller arrays use the ordinary heap, whose freed blocks
// are reused without faults. Used through `LargeBlockAllocator` by the big per-mesh arrays.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace kivo {

// Blocks of at least this size are mapped; below it they come from operator new.
inline constexpr size_t kLargeBlockBytes = size_t(4) << 20;

// Zero-filled, or nullptr when the system has no memory to give. `bytes` must be at least
// kLargeBlockBytes; `freeLargeBlock` takes back the same pointer and size.
void* mapLargeBlock(size_t bytes);
void freeLargeBlock(void* block, size_t bytes);

template <typename T>
struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(size_t count) {
        const size_t bytes = count * sizeof(T);
        if (bytes < kLargeBlockBytes) return static_cast<T*>(::operator new(bytes));
        void* block = mapLargeBlock(bytes);
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* block, size_t count) noexcept {
        const size_t bytes = count * sizeof(T);
        if (bytes < kLargeBlockBytes) {
            ::operator delete(block);
        } else {
            freeLargeBlock(block, bytes);
        }
    }

    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};

// A vector whose storage, once large, comes from mapped huge-page blocks.
template <typename T>
using LargeArray = std::vector<T, LargeBlockAllocator<T>>;

}  // namespace kivo
