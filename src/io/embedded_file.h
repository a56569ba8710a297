// One row of a table of files compiled into the program (web runtime files, brand images).
// The tables and their bytes are constant for the life of the program.
#pragma once

#include <cstddef>

namespace kivo {

struct EmbeddedFile {
    const char* name;           // relative path with "/" separators
    const unsigned char* data;  // the file's bytes
    size_t size;                // byte count
};

}  // namespace kivo
