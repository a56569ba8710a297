// Cleans the text of OBJ and MTL files before the model loader parses it: byte-order marks,
// UTF-16 text and material statements that stand before any material. Only text handling;
// reading the files is the model reader's job.
#pragma once

#include <string>

namespace kivo {

// UTF-8 text of an OBJ or MTL file: a UTF-8 byte-order mark is dropped, UTF-16 text (with a
// byte-order mark, or recognised by its zero bytes) is converted. Sets `wasUtf16` when given.
std::string modelTextAsUtf8(std::string bytes, bool* wasUtf16 = nullptr);

// An MTL library as modelTextAsUtf8 gives it, without the statements before the first
// "newmtl" line: they would describe no material. Comments and blank lines stay.
std::string cleanMaterialLibrary(std::string bytes);

}  // namespace kivo
