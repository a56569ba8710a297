// Writes JSON text straight into a string, laid out exactly as nlohmann::json::dump(1, '\t')
// lays out a document (one tab per level, "key": value, empty containers as {} and []), with
// numbers formatted by the same routine. The caller writes object keys in sorted order, as a
// JSON value would hold them, and passes only valid UTF-8 strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct JsonTextWriter {
    std::string out;

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // Starts an object member; its value follows.
    void key(std::string_view name);

    void string(std::string_view value);
    void number(double value);  // "null" when not finite, as the library writes it
    void integer(int64_t value);
    void unsignedInteger(uint64_t value);
    void boolean(bool value);
    // Room for about this many more bytes, to spare regrowing a large text.
    void reserveMore(size_t bytes) { out.reserve(out.size() + bytes); }

private:
    // Per open container: whether nothing has been written in it yet.
    std::vector<bool> empty;
    bool afterKey = false;
    // ",\n" and one tab per open container: what goes before every entry but a container's first.
    std::string separator = ",\n";
    // Recently formatted numbers by their bits: meshes repeat values (normals of flat faces,
    // UVs, grid coordinates), and formatting is the costly part of the text.
    struct CachedNumber {
        uint64_t bits = 0;
        uint8_t length = 0;  // 0 for an empty slot
        char text[27];
    };
    std::vector<CachedNumber> numberCache;

    void open(char bracket);
    void close(char bracket);
    // The line break, separator and indentation before a value or key.
    void beforeEntry();
    void appendEscaped(std::string_view value);
};

}  // namespace kivo
