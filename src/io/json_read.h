// The lookup rules the scene reader applies to untrusted JSON: optional members with fallbacks,
// sub-objects, fixed-size float vectors and number conversions that never convert out of range.
// Wrong JSON types throw nlohmann::json exceptions; the reader turns them into one message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace kivo {

using Json = nlohmann::json;

// Conversions of one JSON value as nlohmann's get<T>() makes them (numbers of any kind and
// true/false for numeric types, only booleans for bool, only strings for strings), except that
// a float outside an integer type's range throws out_of_range instead of converting, and float
// targets follow IEEE rounding (huge values become infinities). Vectors need an array of numbers.
void jsonConvert(const Json& value, int32_t* out);
void jsonConvert(const Json& value, uint32_t* out);
void jsonConvert(const Json& value, float* out);
void jsonConvert(const Json& value, bool* out);
void jsonConvert(const Json& value, std::string* out);
void jsonConvert(const Json& value, std::vector<int32_t>* out);
void jsonConvert(const Json& value, std::vector<uint32_t>* out);

// A JSON number (or true/false) as a whole number, the fraction cut toward zero; false when the
// value lies outside the int64 range. Throws type_error for any other JSON type.
bool jsonToInt64(const Json& value, int64_t* out);

// The member's value converted to T; the fallback when the container is not an object, lacks the
// member or holds null there.
template <typename T>
T jsonValueOr(const Json& container, const char* key, T fallback) {
    if (!container.is_object()) return fallback;
    const auto it = container.find(key);
    if (it == container.end() || it->is_null()) return fallback;
    T value{};
    jsonConvert(*it, &value);
    return value;
}

// nlohmann's value(key, default) without the copy: the container must be an object (else
// type_error 306, as value() throws); a missing member gives `fallback`, a present one (null
// included) is returned as it is.
const Json& jsonSubObject(const Json& container, const char* key, const Json& fallback);

// An array of numbers as floats. A null element reads as `nullDefault` and sets *sawNull (when
// given); any other non-number throws. A non-array value throws, except null, which gives empty.
void jsonFloatArray(const Json& value, float nullDefault, std::vector<float>* out, bool* sawNull);

// Exactly three numbers as a vector; any other value (missing, null, another length, not an
// array) gives the fallback. A null element reads as the fallback's component and sets *sawNull.
glm::vec3 readVec3(const Json& value, const glm::vec3& fallback, bool* sawNull = nullptr);
// The same rule for exactly two and four numbers.
glm::vec2 readVec2(const Json& value, const glm::vec2& fallback, bool* sawNull = nullptr);
glm::vec4 readVec4(const Json& value, const glm::vec4& fallback, bool* sawNull = nullptr);

}  // namespace kivo
