// The table of files compiled into the program from resources/ and the three.js package: the
// web runtime written into every game folder.
#pragma once

#include <cstddef>

#include "io/embedded_file.h"

namespace kivo {

// The runtime files in the order a build writes them: "index.html" (page template),
// "kivo-player.js", "assets/kivo-icon.png" (64 x 64), "assets/kivo-wordmark.png" (512 x 152),
// then the three.js r170 files under "lib/". `count` (may be null) receives 8.
const EmbeddedFile* embeddedWebFiles(size_t* count);

}  // namespace kivo
