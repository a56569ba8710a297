/*
 * Builds a scene document from nlohmann's SAX events, keeping a stack of open containers with a
 * parallel stack of places (top object, "objects" array, object record, mesh record) so that only
 * the listed arrays directly inside a "mesh" record are recognised. While such an array is open,
 * `packSlot` is non-null, no container is pushed, and each element is appended as 4 bytes to
 * `packed`. At its end the bytes become a binary value whose subtype is the `PackedArray` kind. An
 * element the kind cannot hold calls `unpack`, and the array continues as ordinary JSON.
 * `packedArray` is how readers get the bytes back.
 */
#include "io/scene_file_document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace kivo {

namespace {

// Where an open container sits in the scene document; only mesh arrays are treated specially.
enum class Place : uint8_t { Top, Objects, ObjectRecord, MeshRecord, Other };

// The SAX events of nlohmann's parser, building the value as its own DOM builder does (a repeated
// key keeps the last value), with the mesh arrays packed as they arrive.
struct SceneDocumentBuilder {
    Json& root;
    // Each entry points at an open container; `places` always has the same length, one place per
    // entry.
    std::vector<Json*> stack;
    std::vector<Place> places;
    Json* memberSlot = nullptr;  // where the value after a key goes
    std::string lastKey;         // the last key, kept only where it decides a place

    // The mesh array being packed, if any.
    Json* packSlot = nullptr;
    PackedArray packKind = PackedArray::Floats;
    std::vector<uint8_t> packed;
    std::vector<size_t> nullIndices;
    int droppedDepth = 0;  // open containers inside a dropped array

    explicit SceneDocumentBuilder(Json& target) : root(target) {}

    // Returns where the value now lives, so containers can be pushed and filled later. In an
    // object the slot was made by `key`; assigning over it is why a repeated key keeps the last
    // value.
    Json* place(Json value) {
        if (stack.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& container = *stack.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        *memberSlot = std::move(value);
        return memberSlot;
    }

    // Decided before the new container is pushed, so `places.back()` is still the parent. Example:
    // an array after the key "objects" in the top object is Objects, each object inside it is an
    // ObjectRecord, and the object under its "mesh" key is a MeshRecord.
    Place childPlace(bool isArray) const {
        const Place parent = places.empty() ? Place::Other : places.back();
        if (places.empty()) return isArray ? Place::Other : Place::Top;
        if (parent == Place::Top && isArray && lastKey == "objects") return Place::Objects;
        if (parent == Place::Objects && !isArray) return Place::ObjectRecord;
        if (parent == Place::ObjectRecord && !isArray && lastKey == "mesh") return Place::MeshRecord;
        return Place::Other;
    }

    // ---- Packing ----

    void appendFour(const void* value) {
        const size_t size = packed.size();
        // Doubles the capacity, starting at 64 bytes, so appending many elements grows the buffer
        // geometrically rather than once per element.
        if (size + 4 > packed.capacity()) packed.reserve(std::max<size_t>(64, packed.capacity() * 2));
        packed.resize(size + 4);
        std::memcpy(packed.data() + size, value, 4);
    }

    // The array so far as ordinary JSON, then the rest of it through the ordinary path.
    void unpack() {
        // Floats go back out as doubles of the float values; the reader's own float conversion
        // then yields the same floats as the packed bytes. Example: positions [1, 2, "x"] hold two
        // floats when "x" arrives, so they become [1.0, 2.0] here and "x" is appended after them.
        Json array = Json::array();
        const size_t count = packed.size() / 4;
        size_t nextNull = 0;
        for (size_t i = 0; i < count; ++i) {
            if (nextNull < nullIndices.size() && nullIndices[nextNull] == i) {
                array.push_back(nullptr);
                ++nextNull;
                continue;
            }
            if (packKind == PackedArray::Uint32s) {
                uint32_t v;
                std::memcpy(&v, packed.data() + 4 * i, 4);
                array.push_back(v);
            } else if (packKind == PackedArray::Int32s) {
                int32_t v;
                std::memcpy(&v, packed.data() + 4 * i, 4);
                array.push_back(v);
            } else {
                float v;
                std::memcpy(&v, packed.data() + 4 * i, 4);
                array.push_back(static_cast<double>(v));
            }
        }
        *packSlot = std::move(array);
        // The rebuilt array becomes an ordinary open container, so the event that caused the
        // unpack and the array's remaining elements are placed into it and its end_array pops it.
        stack.push_back(packSlot);
        places.push_back(Place::Other);
        packSlot = nullptr;
        // Assigning an empty vector releases the buffer's memory, which `clear` would keep.
        packed = {};
        nullIndices.clear();
    }

    // A number or boolean for the packed array; false when its reader would refuse it.
    template <typename Number>
    bool packNumber(Number value, bool isBoolean) {
        if (packKind == PackedArray::Floats || packKind == PackedArray::FloatsWithNulls) {
            // As the reader converts: booleans are 0 or 1, numbers go through double to float.
            const float f = isBoolean ? (value ? 1.0f : 0.0f) : static_cast<float>(static_cast<double>(value));
            appendFour(&f);
            return true;
        }
        if constexpr (std::is_floating_point_v<Number>) {
            // Floats are cut toward zero and must fit; anything else fails on reading.
            const double truncated = std::trunc(value);
            if (packKind == PackedArray::Uint32s) {
                // NaN fails both comparisons and is refused. Example: 3.7 packs as 3, and -0.5
                // truncates to -0.0, passes, and packs as 0.
                if (!(truncated >= 0.0 && truncated <= 4294967295.0)) return false;
                const auto v = static_cast<uint32_t>(truncated);
                appendFour(&v);
            } else {
                if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0)) return false;
                const auto v = static_cast<int32_t>(truncated);
                appendFour(&v);
            }
        } else if (packKind == PackedArray::Uint32s) {
            // Example: -1 in "faceVertexIndices" packs as 4294967295.
            const auto v = static_cast<uint32_t>(value);  // the library's wrap-around for integers
            appendFour(&v);
        } else {
            const auto v = static_cast<int32_t>(value);
            appendFour(&v);
        }
        return true;
    }

    bool packing() const { return packSlot != nullptr; }

    // ---- SAX events ----

    bool null() {
        if (packing()) {
            if (packKind == PackedArray::Dropped) return true;
            if (packKind == PackedArray::Floats || packKind == PackedArray::FloatsWithNulls) {
                // The index is the element count before the zero placeholder is appended, so
                // `unpack` can restore a null at exactly that position.
                nullIndices.push_back(packed.size() / 4);
                packKind = PackedArray::FloatsWithNulls;
                const float zero = 0.0f;
                appendFour(&zero);
                return true;
            }
            // Integer arrays have no null form, so the array becomes ordinary JSON.
            unpack();
        }
        place(nullptr);
        return true;
    }

    template <typename Number>
    bool number(Number value, bool isBoolean = false) {
        if (packing()) {
            if (packKind == PackedArray::Dropped || packNumber(value, isBoolean)) return true;
            unpack();
        }
        if (isBoolean) {
            place(value != Number(0));
        } else {
            place(value);
        }
        return true;
    }

    // Goes through `number` with `isBoolean` set, so float arrays store 1.0f or 0.0f and integer
    // arrays store 1 or 0.
    bool boolean(bool value) { return number<int>(value ? 1 : 0, true); }
    bool number_integer(int64_t value) { return number(value); }
    bool number_unsigned(uint64_t value) { return number(value); }
    bool number_float(double value, const std::string& /*text*/) { return number(value); }

    bool string(std::string& value) {
        if (packing()) {
            if (packKind == PackedArray::Dropped) return true;
            unpack();
        }
        place(std::move(value));
        return true;
    }

    bool binary(Json::binary_t& value) {
        if (packing()) {
            if (packKind == PackedArray::Dropped) return true;
            unpack();
        }
        place(Json::binary(std::move(value)));
        return true;
    }

    bool start_object(std::size_t /*elements*/) {
        if (packing()) {
            if (packKind == PackedArray::Dropped) {
                ++droppedDepth;
                return true;
            }
            unpack();
        }
        const Place childPlaceValue = childPlace(false);
        stack.push_back(place(Json::object()));
        places.push_back(childPlaceValue);
        return true;
    }

    bool key(std::string& name) {
        // Only a Dropped array can still be packing here, since any object starts an unpack in the
        // other kinds.
        if (packing()) return true;  // inside a dropped array
        const Place current = places.back();
        // Keys inside other containers (such as "transform") are not recorded, so `lastKey` still
        // names the member of the record or top object that holds them.
        if (current == Place::Top || current == Place::ObjectRecord || current == Place::MeshRecord) lastKey = name;
        // `operator[]` inserts a null member, or finds the existing one, for `place` to fill.
        memberSlot = &(*stack.back())[name];
        return true;
    }

    bool end_object() {
        if (packing()) {
            // While packing, only a Dropped array can contain objects, so this closes one of its
            // nested objects.
            --droppedDepth;
            return true;
        }
        stack.pop_back();
        places.pop_back();
        return true;
    }

    bool start_array(std::size_t /*elements*/) {
        if (packing()) {
            if (packKind == PackedArray::Dropped) {
                ++droppedDepth;
                return true;
            }
            unpack();
        }
        // A nested array inside a packing array has already been unpacked above, so its place is
        // Other and it is never packed itself.
        if (!places.empty() && places.back() == Place::MeshRecord) {
            bool pack = true;
            if (lastKey == "positions" || lastKey == "cornerUVs") {
                packKind = PackedArray::Floats;
            } else if (lastKey == "faceVertexCounts" || lastKey == "faceVertexIndices") {
                packKind = PackedArray::Uint32s;
            } else if (lastKey == "faceSmooth") {
                packKind = PackedArray::Int32s;
            } else if (lastKey == "cornerNormals") {
                packKind = PackedArray::Dropped;
                droppedDepth = 0;
            } else {
                pack = false;
            }
            if (pack) {
                // The empty array is placed but not pushed, so its elements reach the packing
                // branches of the events rather than `place`.
                packSlot = place(Json::array());
                return true;
            }
        }
        const Place childPlaceValue = childPlace(true);
        stack.push_back(place(Json::array()));
        places.push_back(childPlaceValue);
        return true;
    }

    bool end_array() {
        if (packing()) {
            // A positive depth means a nested container of the dropped array closes, not the array
            // itself.
            if (packKind == PackedArray::Dropped && droppedDepth > 0) {
                --droppedDepth;
                return true;
            }
            // A dropped array always ends as an empty binary value.
            if (packKind == PackedArray::Dropped) packed.clear();
            *packSlot = Json::binary(std::move(packed), static_cast<uint8_t>(packKind));
            packed = {};
            nullIndices.clear();
            packSlot = nullptr;
            return true;
        }
        stack.pop_back();
        places.pop_back();
        return true;
    }

    bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const nlohmann::detail::exception& /*e*/) {
        // Returning false stops the parse, and `sax_parse` then returns false.
        return false;
    }
};

}  // namespace

bool parseSceneDocument(const std::string& text, Json* document) {
    SceneDocumentBuilder builder(*document);
    // With strict set, text after the first value fails the parse; comments are not accepted.
    return Json::sax_parse(text.data(), text.data() + text.size(), &builder, Json::input_format_t::json, true, false);
}

bool packedArray(const Json& value, PackedArray* kind, const uint8_t** data, size_t* count) {
    if (!value.is_binary()) return false;
    const Json::binary_t& binary = value.get_binary();
    // Only binaries made by `end_array` carry a subtype, because JSON text on its own yields no
    // binary values.
    if (!binary.has_subtype()) return false;
    *kind = static_cast<PackedArray>(binary.subtype());
    *data = binary.data();
    *count = binary.size() / 4;
    return true;
}

}  // namespace kivo
