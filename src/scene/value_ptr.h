// An owning pointer that copies what it owns: copying a ValuePtr copies the pointee with T's copy
// constructor, so a record holding ValuePtr members gets a deep copy from the compiler-written copy
// constructor. Moves transfer ownership as std::unique_ptr does. Not for polymorphic types (the
// copy is always a T), and constness is shallow, as with std::unique_ptr.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace kivo {

template <typename T>
class ValuePtr {
public:
    ValuePtr() noexcept = default;
    ValuePtr(std::nullptr_t) noexcept {}
    // Implicit, so that std::make_unique results can be stored, pushed or inserted directly.
    ValuePtr(std::unique_ptr<T> owned) noexcept : owned_(std::move(owned)) {}
    ValuePtr(const ValuePtr& other) : owned_(other.owned_ ? std::make_unique<T>(*other.owned_) : nullptr) {}
    ValuePtr(ValuePtr&&) noexcept = default;
    // A fresh copy of the other pointee replaces this one (it is not assigned into the old one).
    ValuePtr& operator=(const ValuePtr& other) {
        if (this != &other) owned_ = other.owned_ ? std::make_unique<T>(*other.owned_) : nullptr;
        return *this;
    }
    ValuePtr& operator=(ValuePtr&&) noexcept = default;
    ValuePtr& operator=(std::unique_ptr<T> owned) noexcept {
        owned_ = std::move(owned);
        return *this;
    }
    ~ValuePtr() = default;

    T* get() const noexcept { return owned_.get(); }
    T& operator*() const noexcept { return *owned_; }
    T* operator->() const noexcept { return owned_.get(); }
    explicit operator bool() const noexcept { return owned_ != nullptr; }
    void reset() noexcept { owned_.reset(); }

    friend bool operator==(const ValuePtr& pointer, std::nullptr_t) noexcept { return !pointer.owned_; }

private:
    std::unique_ptr<T> owned_;
};

}  // namespace kivo
