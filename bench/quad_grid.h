// Builds the large meshes the benchmarks time: a near-square grid of quads on the XZ plane with
// one UV per corner and a gentle wave, so that normals differ from vertex to vertex.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "scene/mesh.h"

namespace kivo::bench {

struct QuadGridOptions {
    bool smooth = true;
    // True: UVs run continuously over the grid, so neighbouring corners share them. False: every
    // quad maps the whole unit square, a UV seam at every edge.
    bool continuousUvs = false;
    // False: every quad has four vertices of its own, doubled exactly where neighbours meet.
    bool welded = true;
};

inline Mesh makeQuadGrid(int64_t quadCount, QuadGridOptions options = {}) {
    const auto columns = static_cast<uint32_t>(std::max<int64_t>(1, std::llround(std::sqrt(double(quadCount)))));
    const auto rows = static_cast<uint32_t>((quadCount + columns - 1) / columns);
    const auto point = [](uint32_t c, uint32_t r) {
        const float x = float(c), z = float(r);
        return glm::vec3(x, std::sin(x * 0.1f) * std::cos(z * 0.1f), z);
    };
    Mesh mesh;
    mesh.faces.edit().reserve(size_t(quadCount));
    if (options.welded) {
        mesh.positions.edit().reserve(size_t(rows + 1) * (columns + 1));
        for (uint32_t r = 0; r <= rows; ++r)
            for (uint32_t c = 0; c <= columns; ++c) mesh.addVertex(point(c, r));
    }
    int64_t added = 0;
    for (uint32_t r = 0; r < rows && added < quadCount; ++r) {
        for (uint32_t c = 0; c < columns && added < quadCount; ++c, ++added) {
            uint32_t a, b, d, e;
            if (options.welded) {
                a = r * (columns + 1) + c;
                b = a + 1;
                d = a + columns + 1;
                e = d + 1;
            } else {
                a = mesh.addVertex(point(c, r));
                b = mesh.addVertex(point(c + 1, r));
                d = mesh.addVertex(point(c, r + 1));
                e = mesh.addVertex(point(c + 1, r + 1));
            }
            if (options.continuousUvs) {
                const float u0 = float(c) / float(columns), u1 = float(c + 1) / float(columns);
                const float v0 = float(r) / float(rows), v1 = float(r + 1) / float(rows);
                mesh.addFace({a, d, e, b}, {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}}, options.smooth);
            } else {
                mesh.addFace({a, d, e, b}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, options.smooth);
            }
        }
    }
    return mesh;
}

}  // namespace kivo::bench
