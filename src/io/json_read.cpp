/*
 * Reads scene values out of parsed JSON without ever converting a number out of range. The
 * jsonConvert overloads turn one value into a field, and jsonValueOr in the header calls them for
 * each present, non-null member. Integer targets go through toInteger and float targets through
 * toFloat, and both read true and false as 1 and 0. Arrays are read element by element, with the
 * fixed-size glm vectors going through readFixedVector. Null elements are reported through the
 * optional sawNull flag instead of throwing.
 */
#include "io/json_read.h"

#include <cmath>
#include <limits>

namespace kivo {

namespace {

// Whole-number conversion with the library's wrap-around for integers, but a range check for
// floats: converting an out-of-range double to an integer type is undefined behaviour.
template <typename Int>
Int toInteger(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
        constexpr double highest = static_cast<double>(std::numeric_limits<Int>::max());
        // Written negated so that a NaN, for which every comparison is false, also throws. For
        // int32_t, 3e9 lies above 2147483647 and throws. For uint32_t, -0.5 truncates to -0.0,
        // which passes the check and converts to 0.
        if (!(truncated >= lowest && truncated <= highest)) {
            throw Json::out_of_range::create(406, "number " + value.dump() + " does not fit an integer field",
                                             &value);
        }
        return static_cast<Int>(truncated);
    }
    return value.get<Int>();
}

float toFloat(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
    // Narrowing the double follows IEEE rounding: a magnitude beyond float's range becomes an
    // infinity, which the writer later replaces by the field's default.
    return static_cast<float>(value.get<double>());
}

template <typename Int>
void convertIntegerArray(const Json& value, std::vector<Int>* out) {
    if (!value.is_array()) {
        throw Json::type_error::create(302, std::string("type must be array, but is ") + value.type_name(), &value);
    }
    // Cleared first so the vector holds only this array. An element that throws leaves the
    // elements converted before it in place.
    out->clear();
    out->reserve(value.size());
    for (const Json& element : value) out->push_back(toInteger<Int>(element));
}

template <int N, typename Vec>
Vec readFixedVector(const Json& value, const Vec& fallback, bool* sawNull) {
    // A wrong length rejects the whole array: [1, 2] read as a vec3 gives the fallback unchanged
    // and leaves sawNull alone.
    if (!value.is_array() || value.size() != N) return fallback;
    // Starting from the fallback is what lets a null element keep the fallback's component.
    Vec result = fallback;
    for (int i = 0; i < N; ++i) {
        const Json& element = value[size_t(i)];
        if (element.is_null()) {
            if (sawNull) *sawNull = true;
            continue;
        }
        result[i] = toFloat(element);
    }
    return result;
}

}  // namespace

void jsonConvert(const Json& value, int32_t* out) { *out = toInteger<int32_t>(value); }
void jsonConvert(const Json& value, uint32_t* out) { *out = toInteger<uint32_t>(value); }
void jsonConvert(const Json& value, float* out) { *out = toFloat(value); }
void jsonConvert(const Json& value, bool* out) { *out = value.get<bool>(); }
void jsonConvert(const Json& value, std::string* out) { *out = value.get<std::string>(); }
void jsonConvert(const Json& value, std::vector<int32_t>* out) { convertIntegerArray(value, out); }
void jsonConvert(const Json& value, std::vector<uint32_t>* out) { convertIntegerArray(value, out); }

bool jsonToInt64(const Json& value, int64_t* out) {
    if (value.is_boolean()) {
        *out = value.get<bool>() ? 1 : 0;
        return true;
    }
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        // An unsigned number above the int64 maximum, such as 2^63, is reported as out of range
        // rather than wrapped.
        if (number > uint64_t(std::numeric_limits<int64_t>::max())) return false;
        *out = int64_t(number);
        return true;
    }
    if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        // 2^63 is exact as a double; every double below it converts safely.
        if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) return false;
        *out = static_cast<int64_t>(truncated);
        return true;
    }
    *out = value.get<int64_t>();  // signed integers; throws for every other type
    return true;
}

const Json& jsonSubObject(const Json& container, const char* key, const Json& fallback) {
    if (!container.is_object()) {
        throw Json::type_error::create(306, std::string("cannot use value() with ") + container.type_name(),
                                       &container);
    }
    const auto it = container.find(key);
    // The result refers into the container or to the fallback, so both must outlive its use.
    return it == container.end() ? fallback : *it;
}

void jsonFloatArray(const Json& value, float nullDefault, std::vector<float>* out, bool* sawNull) {
    out->clear();
    if (value.is_null()) return;
    // Because out was cleared above, a non-array that throws leaves it empty. An element that
    // throws leaves only the floats converted before it.
    if (!value.is_array()) {
        throw Json::type_error::create(302, std::string("type must be array, but is ") + value.type_name(), &value);
    }
    out->reserve(value.size());
    for (const Json& element : value) {
        if (element.is_null()) {
            if (sawNull) *sawNull = true;
            out->push_back(nullDefault);
        } else {
            out->push_back(toFloat(element));
        }
    }
}

glm::vec3 readVec3(const Json& value, const glm::vec3& fallback, bool* sawNull) {
    return readFixedVector<3>(value, fallback, sawNull);
}

glm::vec2 readVec2(const Json& value, const glm::vec2& fallback, bool* sawNull) {
    return readFixedVector<2>(value, fallback, sawNull);
}

glm::vec4 readVec4(const Json& value, const glm::vec4& fallback, bool* sawNull) {
    return readFixedVector<4>(value, fallback, sawNull);
}

}  // namespace kivo
