#include "support/counted_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> liveNew{0};
std::atomic<long long> madeNew{0};

void* countedNew(std::size_t size) noexcept {
    void* p = std::malloc(size ? size : 1);
    if (p) {
        ++liveNew;
        ++madeNew;
    }
    return p;
}
void countedDelete(void* p) noexcept {
    if (p) {
        --liveNew;
        std::free(p);
    }
}
}  // namespace

// Every form that pairs with the plain deletes is replaced, so memory from any of them (the
// system's OpenGL driver uses the nothrow form) is freed by the matching replacement.
void* operator new(std::size_t size) {
    if (void* p = countedNew(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedNew(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedNew(size); }
void operator delete(void* p) noexcept { countedDelete(p); }
void operator delete[](void* p) noexcept { countedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { countedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { countedDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { countedDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { countedDelete(p); }

namespace kivo::test {

long long liveAllocations() { return liveNew.load(); }
long long allocationsMade() { return madeNew.load(); }

}  // namespace kivo::test
