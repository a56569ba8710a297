// The texts of the editor's feedback that depend only on data: the scene statistics of the
// status bar and the window title. Drawing them is the editor's job (editor_feedback.cpp).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kivo {

struct Scene;

struct SceneStatistics {
    size_t objects = 0;
    size_t vertices = 0;
    size_t faces = 0;
    size_t triangles = 0;  // corners - 2 per face of at least three corners
};

SceneStatistics countSceneStatistics(const Scene& scene);

// "Selected N  |  Objects …" (in Edit Mode "Selected N verts  |  …"), cut to 255 bytes.
std::string statisticsText(bool editMode, size_t selected, const SceneStatistics& statistics);

// `text` when `width` of it is at most `maxWidth`; otherwise its longest start, cut between
// characters and without trailing spaces, that fits with "..." after it, plus "..."; empty when
// not even "..." fits. `width` measures a piece of text and grows with its length.
std::string fitTextWithEllipsis(const std::string& text, float maxWidth,
                                const std::function<float(std::string_view)>& width);

// "KIVO 3D Studio", then " - " and the project folder's name when `projectRoot` is not empty,
// then " - " and the scene title, then " *" when dirty.
std::string composeWindowTitle(const std::string& projectRoot, const std::string& sceneTitle, bool dirty);

}  // namespace kivo
