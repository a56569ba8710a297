// A value typed into one field of a row that moves many points (the Median of the selected
// vertices, the UV Editor's "Selection U/V") moves them along that axis only: each axis typed in
// turn, with Enter, lands where typed, and every other axis keeps every bit of every point. The
// points' means are no floats, so the field shows each mean rounded.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/typed_field_support.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

using TypedAxis = TypedFieldTest;

// One row of fields: the points it moves (UVs with a z of 0), what its field `axis` shows before
// typing, and where that field is.
struct Row {
    const char* name;
    bool uvLayout;
    int axes;
    std::function<bool(TypedAxis&)> setUp;
    std::function<std::vector<glm::vec3>(TypedAxis&)> points;
    std::function<double(TypedAxis&, int axis)> centre;
    std::function<bool(TypedAxis&, int axis, glm::vec2* at)> field;
};

// The Cube's vertices at coordinates whose means along every axis are no floats.
bool spreadCubeVertices(TypedAxis& t) {
    if (!t.editCubeWithAllSelected()) return false;
    Mesh& mesh = *objectNamed(t.e(), "Cube").mesh;
    const float x[] = {0.3f, -0.7f, 0.11f, 0.9f, -0.2f, 0.45f, 0.03f, -0.6f};
    const float y[] = {0.0f, 0.1f, 0.2f, 0.7f, -0.3f, 0.33f, 0.01f, 0.9f};
    const float z[] = {0.0f, 0.4f, -0.15f, 0.8f, 0.21f, -0.5f, 0.07f, 0.6f};
    if (mesh.positions.size() != 8) return false;
    std::vector<glm::vec3>& positions = mesh.positions.edit();
    for (size_t i = 0; i < 8; ++i) positions[i] = glm::vec3(x[i], y[i], z[i]);
    ++mesh.revision;
    t.h().frames(2);
    return true;
}

std::vector<glm::vec3> cubeVertices(TypedAxis& t) {
    const Mesh& mesh = *objectNamed(t.e(), "Cube").mesh;
    return {mesh.positions.begin(), mesh.positions.end()};
}

double meanOfCubeVertices(TypedAxis& t, int axis) {
    double sum = 0.0;
    const std::vector<glm::vec3> points = cubeVertices(t);
    for (const glm::vec3& p : points) sum += static_cast<double>(p[axis]);
    return sum / static_cast<double>(points.size());
}

std::vector<glm::vec3> selectedCubeUvs(TypedAxis& t) {
    std::vector<glm::vec3> points;
    for (const glm::vec2& uv : captureUvs(*objectNamed(t.e(), "Cube").mesh, t.e().uvEditor.selection)) {
        points.emplace_back(uv, 0.0f);
    }
    return points;
}

const Row kRows[] = {
    {"the Median", false, 3, spreadCubeVertices, cubeVertices, meanOfCubeVertices,
     [](TypedAxis& t, int axis, glm::vec2* at) { return t.propertiesField("##median", axis, 3, at); }},
    {"Selection U/V", true, 2, [](TypedAxis& t) { return t.selectAllCubeUvs(); }, selectedCubeUvs,
     [](TypedAxis& t, int axis) {
         return static_cast<double>(uvSelectionCenter(*objectNamed(t.e(), "Cube").mesh, t.e().uvEditor.selection)[axis]);
     },
     [](TypedAxis& t, int axis, glm::vec2* at) {
         *at = t.uvCenterField(axis);
         return true;
     }},
};

std::string bits(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

TEST_F(TypedAxis, EachAxisTypedInTurnMovesOnlyThatAxis) {
    const char* const typed[] = {"0.5", "-0.25", "1.75"};
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        resetPanels(h());
        useLayout(row.uvLayout);
        ASSERT_TRUE(row.setUp(*this));
        h().frames(2);
        for (int axis = 0; axis < row.axes; ++axis) {
            SCOPED_TRACE("typed " + std::string(typed[axis]) + " into field " + std::to_string(axis));
            const std::vector<glm::vec3> before = row.points(*this);
            const double centre = row.centre(*this, axis);
            glm::vec2 at;
            ASSERT_TRUE(row.field(*this, axis, &at));
            ASSERT_TRUE(ctrlClickAndType(at, typed[axis])) << "no text field took the keyboard";
            pressChord(h(), ImGuiKey_Enter);
            settle();
            ASSERT_FALSE(ImGui::GetIO().WantTextInput);
            const std::vector<glm::vec3> after = row.points(*this);
            ASSERT_EQ(after.size(), before.size());
            const double by = std::strtod(typed[axis], nullptr) - centre;
            for (size_t i = 0; i < before.size(); ++i) {
                for (int other = 0; other < row.axes; ++other) {
                    const float was = before[i][other], now = after[i][other];
                    if (other == axis) {
                        const double wanted = static_cast<double>(was) + by;
                        EXPECT_NEAR(static_cast<double>(now), wanted, 1e-6)
                            << "point " << i << " did not land where typed";
                    } else {
                        EXPECT_EQ(std::memcmp(&was, &now, sizeof was), 0)
                            << "point " << i << " moved along untyped axis " << other << ": " << bits(was) << " -> "
                            << bits(now);
                    }
                }
            }
        }
        EXPECT_EQ(undoCount(e()), static_cast<size_t>(row.axes)) << "each axis typed is one entry";
    }
    useLayout(false);
}

}  // namespace
}  // namespace kivo::test
