#include "editor/feedback_text.h"

#include <cstdio>

#include "io/files.h"
#include "scene/scene.h"
#include "kivo_version.h"

namespace kivo {

SceneStatistics countSceneStatistics(const Scene& scene) {
    SceneStatistics statistics;
    statistics.objects = scene.objects.size();
    for (const auto& object : scene.objects) {
        if (!object->mesh) {
            continue;
        }
        statistics.vertices += object->mesh->positions.size();
        statistics.faces += object->mesh->faces.size();
        for (const Face& face : object->mesh->faces) {
            if (face.corners.size() >= 3) {
                statistics.triangles += face.corners.size() - 2;
            }
        }
    }
    return statistics;
}

std::string statisticsText(bool editMode, size_t selected, const SceneStatistics& statistics) {
    char text[256];
    const char* format = editMode ? "Selected %zu verts  |  Objects %zu  |  Verts %zu  |  Faces %zu  |  Tris %zu"
                                  : "Selected %zu  |  Objects %zu  |  Verts %zu  |  Faces %zu  |  Tris %zu";
    std::snprintf(text, sizeof(text), format, selected, statistics.objects, statistics.vertices, statistics.faces,
                  statistics.triangles);
    return text;
}

std::string composeWindowTitle(const std::string& projectRoot, const std::string& sceneTitle, bool dirty) {
    std::string title = KIVO_PRODUCT_NAME;
    if (!projectRoot.empty()) {
        title += " - " + fileNameOf(projectRoot);
    }
    title += " - " + sceneTitle;
    if (dirty) {
        title += " *";
    }
    return title;
}

}  // namespace kivo
