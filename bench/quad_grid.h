// Builds the large meshes the benchmarks time: a flat grid of quads with one UV per corner,
// shaped as close to square as the quad count allows.
#pragma once

#include <cmath>
#include <cstdint>

#include "scene/mesh.h"

namespace kivo::bench {

inline Mesh makeQuadGrid(int64_t quadCount, bool smooth) {
    const auto columns = static_cast<uint32_t>(std::max<int64_t>(1, std::llround(std::sqrt(double(quadCount)))));
    const auto rows = static_cast<uint32_t>((quadCount + columns - 1) / columns);
    Mesh mesh;
    mesh.positions.reserve(size_t(rows + 1) * (columns + 1));
    mesh.faces.reserve(size_t(quadCount));
    for (uint32_t r = 0; r <= rows; ++r) {
        for (uint32_t c = 0; c <= columns; ++c) {
            // A gentle wave so that normals are not all identical.
            const float x = float(c), z = float(r);
            mesh.addVertex({x, std::sin(x * 0.1f) * std::cos(z * 0.1f), z});
        }
    }
    int64_t added = 0;
    for (uint32_t r = 0; r < rows && added < quadCount; ++r) {
        for (uint32_t c = 0; c < columns && added < quadCount; ++c, ++added) {
            const uint32_t a = r * (columns + 1) + c;
            const uint32_t b = a + 1;
            const uint32_t d = a + columns + 1;
            const uint32_t e = d + 1;
            mesh.addFace({a, d, e, b}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, smooth);
        }
    }
    return mesh;
}

}  // namespace kivo::bench
