// Cleans the text of OBJ and MTL files before the model loader parses it: byte-order marks,
// UTF-16 text and material statements that stand before any material. Only text handling;
// reading the files is the model reader's job.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kivo {

// UTF-8 text of an OBJ or MTL file: a UTF-8 byte-order mark is dropped, UTF-16 text (with a
// byte-order mark, or recognised by its zero bytes) is converted. Sets `wasUtf16` when given.
std::string modelTextAsUtf8(std::string bytes, bool* wasUtf16 = nullptr);

// How modelTextAsUtf8 reads a text: it decides from the first kModelTextSniffSize bytes alone,
// so a caller can tell from those whether the text needs converting. For UTF-8 the text starts
// `utf8Start` bytes in (past a byte-order mark).
inline constexpr size_t kModelTextSniffSize = 512;
struct ModelTextKind {
    bool utf16 = false;
    size_t utf8Start = 0;
};
ModelTextKind modelTextKind(std::string_view opening);

// An MTL library as modelTextAsUtf8 gives it, without the statements before the first
// "newmtl" line: they would describe no material. Comments and blank lines stay.
std::string cleanMaterialLibrary(std::string bytes);

}  // namespace kivo
