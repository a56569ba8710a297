// Small meshes and transforms that several test suites build their cases from.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "scene/mesh.h"
#include "scene/scene.h"

namespace kivo::test {

// Cube of edge 2 around the origin: vertices 0-3 at y = -1, 4-7 at y = +1; faces in the order
// bottom, top, front (+Z), back (-Z), right (+X), left (-X), all wound outwards, flat, with the
// unit square as UVs when asked.
inline Mesh edgeTwoCube(bool unitUvs) {
    Mesh mesh;
    for (float y : {-1.0f, 1.0f}) {
        mesh.addVertex({-1, y, -1});
        mesh.addVertex({1, y, -1});
        mesh.addVertex({1, y, 1});
        mesh.addVertex({-1, y, 1});
    }
    const std::vector<glm::vec2> unitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const std::vector<uint32_t>& corners : {std::vector<uint32_t>{0, 1, 2, 3}, {4, 7, 6, 5}, {3, 2, 6, 7},
                                                 {1, 0, 4, 5}, {2, 1, 5, 6}, {0, 3, 7, 4}}) {
        mesh.addFace(corners, unitUvs ? unitSquare : std::vector<glm::vec2>{}, false);
    }
    return mesh;
}

// The unit square on the XY plane facing +Z: vertices (0,0) (1,0) (1,1) (0,1), one flat face with
// the given UVs (the unit square's corners by default; an empty list for none).
inline Mesh unitQuad(std::vector<glm::vec2> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
    Mesh mesh;
    mesh.addVertex({0, 0, 0});
    mesh.addVertex({1, 0, 0});
    mesh.addVertex({1, 1, 0});
    mesh.addVertex({0, 1, 0});
    mesh.addFace({0, 1, 2, 3}, std::move(uvs), false);
    return mesh;
}

// Appends a mesh object holding `mesh`, with the material index given.
inline SceneObject* addMesh(Scene& scene, const std::string& name, Mesh mesh, int32_t material = -1) {
    SceneObject* object = scene.addObject(ObjectType::Mesh, name);
    *object->mesh = std::move(mesh);
    object->material = material;
    return object;
}

inline Transform makeTransform(glm::vec3 position, glm::vec3 rotationDeg, glm::vec3 scale) {
    Transform t;
    t.position = position;
    t.rotationEulerDeg = rotationDeg;
    t.scale = scale;
    return t;
}

}  // namespace kivo::test
