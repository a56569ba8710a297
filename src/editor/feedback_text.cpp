/*
 * Builds status-bar and title texts from plain data. countSceneStatistics walks each object's
 * mesh, and statisticsText formats those counts into a fixed buffer. fitTextWithEllipsis shortens
 * a string to a measured width using a caller-supplied width function, and composeWindowTitle
 * joins the product name, the project folder name, the scene title and a dirty mark.
 */
#include "editor/feedback_text.h"

#include <cstdio>
#include <vector>

#include "io/files.h"
#include "scene/scene.h"
#include "kivo_version.h"

namespace kivo {

SceneStatistics countSceneStatistics(const Scene& scene) {
    SceneStatistics statistics;
    statistics.objects = scene.objects.size();
    for (const auto& object : scene.objects) {
        // Objects without a mesh still count in `objects` but add no vertices, faces or triangles.
        if (!object->mesh) {
            continue;
        }
        statistics.vertices += object->mesh->positions.size();
        statistics.faces += object->mesh->faces.size();
        for (const Face& face : object->mesh->faces) {
            if (face.corners.size() >= 3) {
                // Counts the triangles of a fan per face: a quad with 4 corners gives 2, a
                // pentagon gives 3. Faces under three corners count as faces only.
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
    // snprintf stops at 255 characters plus the terminator, so very large counts cannot overrun
    // `text`.
    std::snprintf(text, sizeof(text), format, selected, statistics.objects, statistics.vertices, statistics.faces,
                  statistics.triangles);
    return text;
}

std::string fitTextWithEllipsis(const std::string& text, float maxWidth,
                                const std::function<float(std::string_view)>& width) {
    if (width(text) <= maxWidth) {
        return text;
    }
    constexpr std::string_view kEllipsis = "...";
    const float room = maxWidth - width(kEllipsis);
    // When even "..." is wider than maxWidth, the result is empty.
    if (room < 0.0f) {
        return "";
    }
    // Cut points: every byte that starts a UTF-8 character, so no character is split.
    std::vector<size_t> cuts = {0};
    for (size_t i = 1; i < text.size(); ++i) {
        // UTF-8 continuation bytes (10xxxxxx) are never cut points. For "aé", the bytes 61 C3 A9
        // give cuts {0, 1}.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            cuts.push_back(i);
        }
    }
    // The last cut whose start fits; widths only grow, so a binary search finds it.
    size_t low = 0, high = cuts.size();  // cuts[low] (the empty start) always fits
    // Invariant: cuts[low] fits and cuts[high] either does not fit or is past the last cut. Each
    // step halves the range and measures one prefix.
    while (high - low > 1) {
        const size_t middle = (low + high) / 2;
        if (width(std::string_view(text).substr(0, cuts[middle])) <= room) {
            low = middle;
        } else {
            high = middle;
        }
    }
    size_t end = cuts[low];
    // Trailing spaces and tabs are dropped, so "Hello world" cut after "Hello " becomes
    // "Hello...".
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    return text.substr(0, end) + std::string(kEllipsis);
}

std::string composeWindowTitle(const std::string& projectRoot, const std::string& sceneTitle, bool dirty) {
    std::string title = KIVO_PRODUCT_NAME;
    if (!projectRoot.empty()) {
        // Adds the last component of the project root, for example " - MyGame" for a root ending
        // in "MyGame".
        title += " - " + fileNameOf(projectRoot);
    }
    title += " - " + sceneTitle;
    if (dirty) {
        title += " *";
    }
    return title;
}

}  // namespace kivo
