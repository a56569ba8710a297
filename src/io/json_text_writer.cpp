/*
 * Appends indented JSON to out as keys, values and brackets arrive. Each key and value first
 * passes through beforeEntry, which uses the empty stack, the afterKey flag and the separator to
 * put nothing, a line break with indentation, or a comma and line break before it. open and close
 * push and pop one level in both, so begin and end calls must pair and each key takes exactly one
 * value.
 */
#include "io/json_text_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace kivo {

void JsonTextWriter::beforeEntry() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (empty.empty()) return;  // the top-level value
    if (empty.back()) {
        // Appending from the separator's second character skips the comma: inside one object the
        // first entry gets "\n\t" and later ones ",\n\t".
        out.append(separator, 1);  // without the comma
        empty.back() = false;
    } else {
        out += separator;
    }
}

void JsonTextWriter::open(char bracket) {
    beforeEntry();
    out += bracket;
    empty.push_back(true);
    separator += '\t';
}

void JsonTextWriter::close(char bracket) {
    const bool wasEmpty = empty.back();
    empty.pop_back();
    separator.pop_back();
    // An empty container closes right after its opener as {} or []. Otherwise the bracket goes on
    // a new line, indented by the containers still open.
    if (!wasEmpty) {
        out += '\n';
        out.append(empty.size(), '\t');
    }
    out += bracket;
}

void JsonTextWriter::key(std::string_view name) {
    beforeEntry();
    out += '"';
    appendEscaped(name);
    out += "\": ";
    afterKey = true;
}

void JsonTextWriter::string(std::string_view value) {
    beforeEntry();
    out += '"';
    appendEscaped(value);
    out += '"';
}

void JsonTextWriter::number(double value) {
    beforeEntry();
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (numberCache.empty()) numberCache.resize(4096);
    // The product's top 12 bits pick one of the 4096 slots. A different number landing in the same
    // slot overwrites it.
    CachedNumber& slot = numberCache[((bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ull) >> 52];
    // Length 0 marks a slot never filled, so a fresh slot is not mistaken for 0.0, whose bits are
    // also zero.
    if (slot.length == 0 || slot.bits != bits) {
        // The library's own shortest round-trip formatting, so numbers match its dump to the
        // byte. It writes at most 25 characters.
        const char* end = nlohmann::detail::to_chars(slot.text, slot.text + sizeof slot.text, value);
        slot.bits = bits;
        slot.length = static_cast<uint8_t>(end - slot.text);
    }
    out.append(slot.text, slot.length);
}

void JsonTextWriter::integer(int64_t value) {
    beforeEntry();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<size_t>(result.ptr - buffer));
}

void JsonTextWriter::unsignedInteger(uint64_t value) {
    beforeEntry();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<size_t>(result.ptr - buffer));
}

void JsonTextWriter::boolean(bool value) {
    beforeEntry();
    out += value ? "true" : "false";
}

void JsonTextWriter::appendEscaped(std::string_view value) {
    static const char kHex[] = "0123456789abcdef";
    size_t plain = 0;  // start of the run of bytes copied as they are
    for (size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        // All bytes from 0x20 up except these two, UTF-8 sequences included, are copied in
        // unescaped runs.
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        out.append(value.data() + plain, i - plain);
        plain = i + 1;
        switch (byte) {
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
                break;
        }
    }
    out.append(value.data() + plain, value.size() - plain);
}

}  // namespace kivo
