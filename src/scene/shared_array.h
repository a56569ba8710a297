// A std::vector shared between copies and copied only on the first write (copy on write). Reads
// are const and never copy; every write goes through edit(), which first takes a private copy when
// another holder shares the storage. Not for sharing between threads that write.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace kivo {

template <typename T>
class SharedArray {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;
    using size_type = size_t;

    SharedArray() noexcept = default;
    SharedArray(std::vector<T> values) { *this = std::move(values); }
    SharedArray(std::initializer_list<T> values) { *this = std::vector<T>(values); }
    // Copies share the storage; moves take it over and leave the source empty.
    SharedArray(const SharedArray&) noexcept = default;
    SharedArray(SharedArray&& other) noexcept : storage_(std::move(other.storage_)) {}
    SharedArray& operator=(const SharedArray&) noexcept = default;
    SharedArray& operator=(SharedArray&& other) noexcept {
        if (this != &other) storage_ = std::move(other.storage_);
        return *this;
    }
    // Replaces the content; storage shared with others is left to them untouched.
    SharedArray& operator=(std::vector<T> values) {
        if (values.empty()) {
            storage_.reset();
        } else {
            storage_ = std::make_shared<std::vector<T>>(std::move(values));
        }
        return *this;
    }
    ~SharedArray() = default;

    // ---- Reading: never copies ----
    const std::vector<T>& read() const noexcept { return storage_ ? *storage_ : emptyVector(); }
    operator const std::vector<T>&() const noexcept { return read(); }
    size_t size() const noexcept { return storage_ ? storage_->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    const T* data() const noexcept { return read().data(); }
    const_iterator begin() const noexcept { return read().begin(); }
    const_iterator end() const noexcept { return read().end(); }
    const T& operator[](size_t i) const noexcept { return (*storage_)[i]; }
    const T& front() const noexcept { return storage_->front(); }
    const T& back() const noexcept { return storage_->back(); }

    // ---- Writing ----
    // The vector to change; copied first when the storage is shared, so call it once before a
    // loop of writes, and not at all on read paths.
    std::vector<T>& edit() {
        if (!storage_) {
            storage_ = std::make_shared<std::vector<T>>();
        } else if (storage_.use_count() > 1) {
            storage_ = std::make_shared<std::vector<T>>(*storage_);
        }
        return *storage_;
    }
    // Drops the content without copying shared storage.
    void clear() noexcept { storage_.reset(); }

    // ---- Queries for tests and measurements ----
    bool sharesWith(const SharedArray& other) const noexcept { return storage_ && storage_ == other.storage_; }
    long useCount() const noexcept { return storage_.use_count(); }

    friend bool operator==(const SharedArray& a, const SharedArray& b) { return a.read() == b.read(); }
    friend bool operator==(const SharedArray& a, const std::vector<T>& b) { return a.read() == b; }

private:
    static const std::vector<T>& emptyVector() noexcept {
        static const std::vector<T> empty;
        return empty;
    }

    std::shared_ptr<std::vector<T>> storage_;
};

}  // namespace kivo
