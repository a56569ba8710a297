// A vector of plain values (copyable as bytes) that keeps up to N of them inline and moves to one heap
// block beyond that. Faces use it for their corner and UV lists, so triangles and quads cost no
// allocation and copy as plain bytes. Sizes are 32-bit; only the std::vector calls the code uses.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

namespace kivo {

// Stores size and capacity as 32-bit counts ahead of a union holding either N inline values or a
// heap pointer. capacity_ == N is the only sign of inline mode, so a heap block must hold more
// than N: grow never allocates fewer than 2N values, and N > 0 makes 2N larger than N.
template <typename T, uint32_t N>
class SmallVector {
    // Values are copied and moved as bytes. (glm vectors count: their copy constructor is user
    // written only when constructors zero-initialise, and it copies the members.)
    static_assert(std::is_trivially_destructible_v<T> && std::is_standard_layout_v<T>,
                  "SmallVector copies its values as bytes");
    static_assert(N > 0, "SmallVector needs inline room for at least one value");

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    // size_ is 0 and capacity_ is N from the member initialisers; storage_{} zeroes the union.
    SmallVector() noexcept {}
    SmallVector(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    // Explicit, so a lone number does not turn into a vector of that many default values.
    explicit SmallVector(size_t count, const T& value = T()) { assign(count, value); }
    // The iterator_category default argument drops this overload for non-iterators.
    // SmallVector<int, 4>(3, 7) has It = int, which has no category, so the call goes to the
    // count-and-value constructor and holds 7, 7, 7.
    template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
    SmallVector(It first, It last) {
        assign(first, last);
    }
    // Implicit, so that code handing over a std::vector keeps working.
    SmallVector(const std::vector<T>& values) { assign(values.begin(), values.end()); }

    // An inline source is copied whole as bytes, size and capacity included. A heap source cannot
    // be copied that way, or both objects would own one block. For a heap source, assign gives
    // this object its own block, since the count exceeds N.
    SmallVector(const SmallVector& other) {
        if (other.isInline()) {
            std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(SmallVector));
        } else {
            assign(other.begin(), other.end());
        }
    }
    // Takes the heap pointer or the inline bytes as they are. It then leaves `other` empty and
    // inline, so its destructor frees nothing this object now owns.
    SmallVector(SmallVector&& other) noexcept {
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(SmallVector));
        other.size_ = 0;
        other.capacity_ = N;
    }
    // Reuses this object's current storage when the values fit.
    SmallVector& operator=(const SmallVector& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    SmallVector& operator=(SmallVector&& other) noexcept {
        if (this != &other) {
            // Frees this object's own block before its bytes are overwritten, so the block is not
            // lost.
            release();
            std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(SmallVector));
            other.size_ = 0;
            other.capacity_ = N;
        }
        return *this;
    }
    SmallVector& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    SmallVector& operator=(const std::vector<T>& values) {
        assign(values.begin(), values.end());
        return *this;
    }
    ~SmallVector() { release(); }

    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_t capacity() const noexcept { return capacity_; }
    // True while the values live in the inline room (no heap block held).
    bool isInline() const noexcept { return capacity_ == N; }

    T* data() noexcept { return isInline() ? storage_.values : storage_.heap; }
    const T* data() const noexcept { return isInline() ? storage_.values : storage_.heap; }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size_; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size_; }
    const T* cbegin() const noexcept { return begin(); }
    const T* cend() const noexcept { return end(); }
    std::reverse_iterator<T*> rbegin() noexcept { return std::reverse_iterator<T*>(end()); }
    std::reverse_iterator<T*> rend() noexcept { return std::reverse_iterator<T*>(begin()); }
    std::reverse_iterator<const T*> rbegin() const noexcept { return std::reverse_iterator<const T*>(end()); }
    std::reverse_iterator<const T*> rend() const noexcept { return std::reverse_iterator<const T*>(begin()); }

    // Precondition i < size(), checked only in builds with assertions on.
    T& operator[](size_t i) noexcept {
        assert(i < size_ && "SmallVector index out of range");
        return data()[i];
    }
    const T& operator[](size_t i) const noexcept {
        assert(i < size_ && "SmallVector index out of range");
        return data()[i];
    }
    T& front() noexcept { return (*this)[0]; }
    const T& front() const noexcept { return (*this)[0]; }
    // Precondition: not empty. size_ - 1 is computed in 32 bits, so on an empty vector it becomes
    // 4294967295 and the index assert fires.
    T& back() noexcept { return (*this)[size_ - 1]; }
    const T& back() const noexcept { return (*this)[size_ - 1]; }

    // Only ever grows. A smaller count never shrinks the block or returns the values to inline
    // storage.
    void reserve(size_t count) {
        if (count > capacity_) grow(count);
    }
    // Keeps the heap block, so capacity() is unchanged and refilling needs no allocation.
    void clear() noexcept { size_ = 0; }

    void resize(size_t count) { resize(count, T()); }
    // Shrinking only lowers size_; growing writes just the new slots. With size 2, resize(5, v)
    // fills indices 2, 3 and 4 and leaves 0 and 1 alone.
    void resize(size_t count, const T& value) {
        reserve(count);
        T* values = data();
        for (size_t i = size_; i < count; ++i) values[i] = value;
        size_ = static_cast<uint32_t>(count);
    }

    void push_back(const T& value) {
        // Growth example with N = 4: the fifth value asks for nextCapacity(5) = 8, and grow keeps
        // 8. The ninth asks for 9, and grow doubles that to 16.
        if (size_ == capacity_) {
            const T copy = value;  // `value` may live in this vector
            grow(nextCapacity(size_ + 1));
            data()[size_++] = copy;
            return;
        }
        data()[size_++] = value;
    }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        // Builds a temporary and copies it in; nothing is constructed in place.
        push_back(T(std::forward<Args>(args)...));
        return back();
    }
    void pop_back() noexcept {
        assert(size_ > 0 && "pop_back on an empty SmallVector");
        --size_;
    }

    void assign(size_t count, const T& value) {
        // Taken before resize, which may reallocate and free the block `value` points into.
        const T copy = value;
        size_ = 0;
        resize(count, copy);
    }
    template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
    void assign(It first, It last) {
        // Forward iterators can be counted up front, allowing one copy. Input iterators can be
        // read only once, so their values are pushed one by one.
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<It>::iterator_category>) {
            const size_t count = static_cast<size_t>(std::distance(first, last));
            // Too big for the current block: fill a fresh one, then move-assign it. The move frees
            // the old storage only after the copy is done.
            if (count > capacity_) {
                // The source may be this vector's own storage: copy out before letting it go.
                SmallVector fresh;
                fresh.grow(count);
                std::copy(first, last, fresh.data());
                fresh.size_ = static_cast<uint32_t>(count);
                *this = std::move(fresh);
                return;
            }
            // Fits, so the values are overwritten in place. A heap block stays even when the new
            // count would fit inline.
            std::copy(first, last, data());
            size_ = static_cast<uint32_t>(count);
        } else {
            size_ = 0;
            for (; first != last; ++first) push_back(*first);
        }
    }
    void assign(std::initializer_list<T> values) { assign(values.begin(), values.end()); }

    T* insert(const T* position, const T& value) { return insert(position, size_t(1), value); }
    T* insert(const T* position, size_t count, const T& value) {
        // The index is taken before openGap, which may reallocate and leave `position` pointing at
        // freed storage. The returned pointer points into the new storage.
        const size_t at = offsetOf(position);
        const T copy = value;
        openGap(at, count);
        std::fill_n(data() + at, count, copy);
        return data() + at;
    }
    template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
    T* insert(const T* position, It first, It last) {
        const size_t at = offsetOf(position);
        // Copy out first: the range may point into this vector.
        const SmallVector values(first, last);
        openGap(at, values.size());
        std::copy(values.begin(), values.end(), data() + at);
        return data() + at;
    }
    T* insert(const T* position, std::initializer_list<T> values) {
        return insert(position, values.begin(), values.end());
    }

    T* erase(const T* position) { return erase(position, position + 1); }
    T* erase(const T* first, const T* last) {
        const size_t from = offsetOf(first);
        const size_t to = offsetOf(last);
        assert(from <= to && to <= size_ && "SmallVector erase range out of order");
        T* values = data();
        // memmove because source and destination overlap. Erasing [1, 3) from five values moves
        // values 3 and 4 down to 1 and 2 and leaves size 3.
        std::memmove(static_cast<void*>(values + from), static_cast<const void*>(values + to), (size_ - to) * sizeof(T));
        size_ -= static_cast<uint32_t>(to - from);
        return values + from;
    }

    friend bool operator==(const SmallVector& a, const SmallVector& b) {
        // The four-iterator std::equal also checks lengths, so vectors of different sizes compare
        // unequal.
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const SmallVector& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool isHeap() const noexcept { return !isInline(); }
    size_t offsetOf(const T* position) const noexcept {
        // end() is allowed, so insertion at the end works.
        assert(position >= begin() && position <= end() && "SmallVector iterator out of range");
        return static_cast<size_t>(position - begin());
    }
    // The first spill out of the inline room goes straight to at least 2N.
    static size_t nextCapacity(size_t needed) { return std::max<size_t>(needed, size_t(N) * 2); }

    // Moves the values to a heap block of at least `count` values (never back inline).
    void grow(size_t count) {
        // Doubling the old capacity keeps the cost of repeated growth amortised constant.
        count = std::max(count, size_t(capacity_) * 2);
        assert(count <= UINT32_MAX && "SmallVector holds at most 2^32 - 1 values");
        // Raw memory with no constructors run; the values arrive as bytes, which the static_assert
        // allows.
        auto* block = static_cast<T*>(::operator new(count * sizeof(T)));
        // Copied before storage_.heap is written. While inline, that pointer shares bytes with the
        // values and would overwrite them.
        if (size_ > 0) std::memcpy(static_cast<void*>(block), static_cast<const void*>(data()), size_ * sizeof(T));
        release();
        storage_.heap = block;
        capacity_ = static_cast<uint32_t>(count);
    }
    void openGap(size_t at, size_t count) {
        if (size_ + count > capacity_) grow(nextCapacity(size_ + count));
        T* values = data();
        // Shifts the tail up by `count`. The gap keeps stale bytes until the caller fills it.
        std::memmove(static_cast<void*>(values + at + count), static_cast<const void*>(values + at),
                     (size_ - at) * sizeof(T));
        size_ += static_cast<uint32_t>(count);
    }
    // Leaves size_ unchanged: grow keeps it for the moved values, and the move assignment
    // overwrites it.
    void release() noexcept {
        if (isHeap()) ::operator delete(storage_.heap);
        capacity_ = N;
    }

    uint32_t size_ = 0;
    uint32_t capacity_ = N;  // N while inline
    // Only one member is live: values while capacity_ == N, heap otherwise.
    union Storage {
        T values[N];
        T* heap;
    } storage_{};
};

}  // namespace kivo
