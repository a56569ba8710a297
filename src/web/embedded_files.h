// The tables of files compiled into the program from resources/ and the three.js package: the
// web runtime written into every game folder, and the editor's brand images. Decoding the images
// for a window icon or a texture is the editor's job.
#pragma once

#include <cstddef>

#include "io/embedded_file.h"

namespace kivo {

// The runtime files in the order a build writes them: "index.html" (page template),
// "kivo-player.js", "assets/kivo-icon.png" (64 x 64), "assets/kivo-wordmark.png" (512 x 152),
// then the three.js r170 files under "lib/". `count` (may be null) receives 8.
const EmbeddedFile* embeddedWebFiles(size_t* count);

// "icon_256.png" (256 x 256), "wordmark.png" (512 x 152), "logo_with_text.png" (441 x 512), all
// 8-bit RGBA PNG. `count` (may be null) receives 3.
const EmbeddedFile* embeddedImageFiles(size_t* count);

}  // namespace kivo
