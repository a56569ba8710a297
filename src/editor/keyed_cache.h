// A value kept while the inputs it was computed from stay the same. The inputs are gathered in
// one key type whose operator== compares them all, so a cache cannot forget to check a field.
// `stamp` rises with every rebuild, so a cache built from this one can put the stamp in its key.
#pragma once

#include <cstdint>
#include <utility>

namespace kivo {

template <typename Key, typename Value>
struct KeyedCache {
    Key key{};
    Value value{};
    uint64_t stamp = 0;
    bool valid = false;

    // The value for `now`: `build(value)` runs first unless the value was built for an equal key.
    template <typename Build>
    Value& get(Key now, Build&& build) {
        if (!valid || !(key == now)) {
            build(value);
            key = std::move(now);
            valid = true;
            ++stamp;
        }
        return value;
    }
};

}  // namespace kivo
