// Edit Mode commands of the document: delete, extrude, flip, merge and split the selected
// elements of the edited mesh. Each runs its mesh operation on a working copy of the mesh and of
// the vertex selection and commits both, under one undo entry, only when the operation succeeds,
// so a failing operation never leaves a half-edited mesh behind.
#include <string>
#include <utility>

#include "scene/editor_document.h"

namespace kivo {

namespace {

void setError(std::string* error, const char* message) {
    if (error) *error = message;
}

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
    document.pushUndo(label);
    // Assignment keeps the live mesh's id and raises its revision, so caches keep their slot.
    *liveMesh = std::move(working);
    document.state.edit.vertexSelected = std::move(selection);
    return true;
}

}  // namespace

bool EditorDocument::deleteSelectedElements(std::string* error) {
    switch (state.edit.selectMode) {
    case ElementSelectMode::Vertex:
        return runEditCommand(*this, "Delete", "No vertices selected.", error,
                              [](Mesh& mesh, VertexSelection& selection) { return mesh.deleteVertices(selection); });
    case ElementSelectMode::Edge:
        return runEditCommand(*this, "Delete", "No edges selected.", error,
                              [](Mesh& mesh, VertexSelection& selection) { return mesh.deleteEdges(selection); });
    case ElementSelectMode::Face:
        return runEditCommand(*this, "Delete", "No faces selected.", error,
                              [](Mesh& mesh, VertexSelection& selection) { return mesh.deleteFaces(selection); });
    }
    // An unknown select mode deletes nothing.
    return runEditCommand(*this, "Delete", "No faces selected.", error,
                          [](Mesh&, VertexSelection&) { return false; });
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

}  // namespace kivo
