// Parses the text of a scene file into a JSON value without holding its large number arrays as
// JSON: the arrays of mesh records ("positions", "cornerUVs", "faceVertexCounts",
// "faceVertexIndices", "faceSmooth") become compact binary values already converted to the type
// their reader wants, and "cornerNormals", which the reader ignores, is dropped to an empty
// binary value. An array holding anything its reader would refuse stays ordinary JSON, so that
// reading it fails with the same message as before. Everything else is the library's own value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/json_read.h"

namespace kivo {

// Subtypes of the binary values standing in for mesh arrays.
enum class PackedArray : uint8_t {
    Floats = 1,           // 4-byte floats, as jsonFloatArray converts them
    FloatsWithNulls = 2,  // the same, where some elements were null (read as 0)
    Uint32s = 3,          // as jsonConvert(std::vector<uint32_t>) converts them
    Int32s = 4,           // as jsonConvert(std::vector<int32_t>) converts them
    Dropped = 5,          // an array nobody reads
};

// False when the text is not valid JSON; `document` then holds whatever was built.
bool parseSceneDocument(const std::string& text, Json* document);

// When `value` is a packed array: its kind, its bytes and its element count (4 bytes each).
// Read elements through memcpy; the bytes need not be aligned.
bool packedArray(const Json& value, PackedArray* kind, const uint8_t** data, size_t* count);

}  // namespace kivo
