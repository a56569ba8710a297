// Edit Mode commands of the document (delete, extrude, flip, merge and split the selected
// elements of the edited mesh) and the UV mapping command. Each Edit Mode command runs its mesh
// operation on a working copy of the mesh and of the vertex selection and commits both, under
// one undo entry, only when the operation succeeds, so a failing operation never leaves a
// half-edited mesh behind.
#include <string>
#include <utility>

#include "document/editor_document.h"
#include "scene/error_text.h"

namespace kivo {

namespace {

// `operation` (Mesh&, VertexSelection&) -> bool: true when it changed the working copies.
template <typename Operation>
bool runEditCommand(EditorDocument& document, const char* label, const char* failureMessage, std::string* error,
                    Operation operation) {
    // editMesh also brings the live selection to the vertex count, even when the command fails.
    Mesh* liveMesh = document.editMesh();
    if (!liveMesh) {
        setError(error, "Not in Edit Mode.");
        return false;
    }
    Mesh working(*liveMesh);
    VertexSelection selection = document.state.edit.vertexSelected;
    if (!operation(working, selection)) {
        setError(error, failureMessage);
        return false;
    }
    SceneState before = document.state;
    // Assignment keeps the live mesh's id and raises its revision, so caches keep their slot.
    *liveMesh = std::move(working);
    document.state.edit.vertexSelected = std::move(selection);
    document.recordUndo(label, std::move(before));
    return true;
}

}  // namespace

bool EditorDocument::deleteSelectedElements(std::string* error) {
    const ElementSelectMode mode = state.edit.selectMode;
    const char* message = mode == ElementSelectMode::Vertex ? "No vertices selected."
                          : mode == ElementSelectMode::Edge ? "No edges selected."
                                                            : "No faces selected.";
    return runEditCommand(*this, "Delete", message, error, [mode](Mesh& mesh, VertexSelection& selection) {
        switch (mode) {
        case ElementSelectMode::Vertex: return mesh.deleteVertices(selection);
        case ElementSelectMode::Edge: return mesh.deleteEdges(selection);
        case ElementSelectMode::Face: return mesh.deleteFaces(selection);
        }
        return false;  // an unknown select mode deletes nothing
    });
}

bool EditorDocument::extrudeSelection(float distance, std::string* error) {
    return runEditCommand(*this, "Extrude", "Select faces or boundary edges to extrude.", error,
                          [distance](Mesh& mesh, VertexSelection& selection) { return mesh.extrude(selection, distance); });
}

bool EditorDocument::flipSelectedNormals(std::string* error) {
    return runEditCommand(*this, "Flip Normals", "Select at least one face.", error,
                          [](Mesh& mesh, VertexSelection& selection) { return mesh.flipNormals(selection); });
}

bool EditorDocument::mergeAtCenter(std::string* error) {
    return runEditCommand(*this, "Merge at Center", "Select at least two vertices to merge.", error,
                          [](Mesh& mesh, VertexSelection& selection) { return mesh.mergeAtCenter(selection); });
}

bool EditorDocument::mergeByDistance(float distance, std::string* error) {
    return runEditCommand(*this, "Merge by Distance", "No selected vertices are close enough to merge.", error,
                          [distance](Mesh& mesh, VertexSelection& selection) {
                              return mesh.mergeByDistance(selection, distance) > 0;
                          });
}

bool EditorDocument::splitSelectedEdges(std::string* error) {
    return runEditCommand(*this, "Split Edges", "Select at least one edge (two connected vertices).", error,
                          [](Mesh& mesh, VertexSelection& selection) { return mesh.splitEdges(selection) > 0; });
}

namespace {

void applyMapping(SceneObject& object, const std::vector<uint32_t>& faces, UvMappingOp op, float tileSize) {
    Mesh& mesh = *object.mesh;
    const glm::vec3 scale = object.transform.scale;
    switch (op) {
    case UvMappingOp::Box: uvBoxProject(mesh, faces, tileSize, scale); break;
    case UvMappingOp::PlanarX: uvPlanarProject(mesh, faces, 0, tileSize, scale); break;
    case UvMappingOp::PlanarY: uvPlanarProject(mesh, faces, 1, tileSize, scale); break;
    case UvMappingOp::PlanarZ: uvPlanarProject(mesh, faces, 2, tileSize, scale); break;
    case UvMappingOp::Cylindrical: uvCylinderProject(mesh, faces); break;
    case UvMappingOp::Spherical: uvSphereProject(mesh, faces); break;
    case UvMappingOp::PerFace: uvFaceProject(mesh, faces); break;
    case UvMappingOp::Fit: uvFitToUnit(mesh, faces); break;
    case UvMappingOp::FlipU: uvTransform(mesh, faces, glm::vec2(0.0f), glm::vec2(-1.0f, 1.0f), 0.0f); break;
    case UvMappingOp::FlipV: uvTransform(mesh, faces, glm::vec2(0.0f), glm::vec2(1.0f, -1.0f), 0.0f); break;
    case UvMappingOp::Rotate90: uvTransform(mesh, faces, glm::vec2(0.0f), glm::vec2(1.0f), 90.0f); break;
    }
}

}  // namespace

bool EditorDocument::applyUvMapping(UvMappingOp op, float tileSize, std::string* error) {
    // An operation outside the list would change nothing; refuse it rather than record an empty
    // entry and let the caller report success.
    if (uvMappingOpLabel(op)[0] == '\0') {
        setError(error, "Unknown UV mapping.");
        return false;
    }
    std::vector<SceneObject*> targets;
    if (state.mode == EditorMode::Edit) {
        if (SceneObject* object = editedObject()) targets.push_back(object);
    } else {
        for (SceneObject* object : selectedObjects(state)) {
            if (object->mesh && !object->mesh->faces.empty()) targets.push_back(object);
        }
    }
    if (targets.empty()) {
        setError(error, "Select a mesh object (or faces in Edit Mode) first.");
        return false;
    }
    SceneState before = state;
    for (SceneObject* object : targets) {
        // In Edit Mode only the fully selected faces; none selected (or Object Mode) means all.
        applyMapping(*object, selectedFacesOf(*object), op, tileSize);
    }
    recordUndo("UV Mapping", std::move(before));
    return true;
}

}  // namespace kivo
