// A fixed-size array of plain values that starts out all zero bytes, for large hashed tables
// that are read in no particular order. Large tables are mapped blocks (large_blocks.h), which
// the kernel hands out zeroed, so no pass clears them. Internal to the mesh code.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "scene/large_blocks.h"

namespace kivo {

template <typename T>
class ZeroedTable {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    ZeroedTable() = default;
    explicit ZeroedTable(size_t count) : count_(count) {
        if (count == 0) return;
        bytes_ = count * sizeof(T);
        if (bytes_ >= kLargeBlockBytes) {
            data_ = static_cast<T*>(mapLargeBlock(bytes_));
            mapped_ = data_ != nullptr;
            if (mapped_) return;
        }
        data_ = static_cast<T*>(std::calloc(count, sizeof(T)));
        if (data_ == nullptr) throw std::bad_alloc();
    }
    ZeroedTable(const ZeroedTable&) = delete;
    ZeroedTable& operator=(const ZeroedTable&) = delete;
    ZeroedTable(ZeroedTable&& other) noexcept { swap(other); }
    ZeroedTable& operator=(ZeroedTable&& other) noexcept {
        ZeroedTable(std::move(other)).swap(*this);
        return *this;
    }
    ~ZeroedTable() {
        if (mapped_) {
            freeLargeBlock(data_, bytes_);
        } else {
            std::free(data_);
        }
    }

    size_t size() const { return count_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

    void swap(ZeroedTable& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(count_, other.count_);
        std::swap(bytes_, other.bytes_);
        std::swap(mapped_, other.mapped_);
    }

private:
    T* data_ = nullptr;
    size_t count_ = 0;
    size_t bytes_ = 0;
    bool mapped_ = false;
};

}  // namespace kivo
