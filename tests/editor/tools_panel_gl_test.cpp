// The Tools panel through the real editor frame: each button reaches its command, and each
// setting (UV tile size, extrude and merge distances, gizmo and snap values) is the one used.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "editor/panel_test_support.h"

namespace kivo::test {
namespace {

class Tools : public PanelTest {
  protected:
    // Clicks the widget, scrolling the window to it first when it lies below the edge.
    void press(const char* id) {
        WidgetRect r = e().toolsWidgets.find(id);
        ImGuiWindow* window = ImGui::FindWindowByName("Tools");
        if (window != nullptr && r.max.y > window->InnerClipRect.Max.y) {
            ImGui::SetScrollY(window, window->Scroll.y + (r.max.y - window->InnerClipRect.Max.y) + 8);
            h().frames(2);
            r = e().toolsWidgets.find(id);
        } else if (window != nullptr && r.min.y < window->InnerClipRect.Min.y) {
            ImGui::SetScrollY(window, std::max(0.0f, window->Scroll.y - (window->InnerClipRect.Min.y - r.min.y) - 8));
            h().frames(2);
            r = e().toolsWidgets.find(id);
        }
        ASSERT_GT(r.max.x, r.min.x) << id << " was not drawn";
        h().click((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
        h().frame();
    }
    SceneObject* active() { return e().document.activeObject(); }
    void editCubeAllSelected() {
        e().document.selectObjects({objectId(e(), "Cube")}, SelectOp::Replace);
        ASSERT_TRUE(e().document.enterEditMode());
        e().document.setAllVerticesSelected(true);
        h().frame();
    }
    float maxY() {
        float y = -1e9f;
        for (const glm::vec3& p : objectNamed(e(), "Cube").mesh->positions) {
            y = std::max(y, p.y);
        }
        return y;
    }
};

TEST_F(Tools, AddButtonsAddTheirObjects) {
    struct Row {
        const char* button;
        ObjectType type;
        std::string name;
    };
    const Row rows[] = {
        {"Cube", ObjectType::Mesh, "Cube.001"},      {"Plane", ObjectType::Mesh, "Plane.001"},
        {"Sphere", ObjectType::Mesh, "Sphere"},      {"Cylinder", ObjectType::Mesh, "Cylinder"},
        {"Cone", ObjectType::Mesh, "Cone"},          {"Camera", ObjectType::Camera, "Camera.001"},
        {"Point Light", ObjectType::Light, ""},      {"Sun Light", ObjectType::Light, ""},
        {"Spawn Point", ObjectType::SpawnPoint, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        const size_t before = e().document.state.scene.objects.size();
        press(row.button);
        ASSERT_EQ(e().document.state.scene.objects.size(), before + 1);
        ASSERT_NE(active(), nullptr);
        EXPECT_EQ(active()->type, row.type);
        if (!row.name.empty()) {
            EXPECT_EQ(active()->name, row.name);
        }
    }
    EXPECT_EQ(e().document.state.scene.objects.back()->type, ObjectType::SpawnPoint);
    const auto lights = std::count_if(e().document.state.scene.objects.begin(), e().document.state.scene.objects.end(),
                                      [](const auto& o) { return o->type == ObjectType::Light && o->lightType == LightType::Directional; });
    EXPECT_EQ(lights, 1);
}

TEST_F(Tools, BuildAndRunReachesTheWebBuild) {
    press("Build and Run (Web)  F5");
    EXPECT_EQ(e().status, "The web game build is not part of this editor build yet");
    // With the server stopped, allowing phones only stores the setting.
    e().status.clear();
    press("Allow phones on my network");
    EXPECT_TRUE(e().allowLan);
    EXPECT_TRUE(e().status.empty());
    EXPECT_EQ(e().toolsWidgets.find("Stop Server").max.x, 0.0f);
}

TEST_F(Tools, GizmoAndSnapSettings) {
    press("Rotate");
    EXPECT_EQ(e().viewportSettings.gizmoOperation, GizmoOperation::Rotate);
    press("Local");
    EXPECT_EQ(e().viewportSettings.gizmoSpace, GizmoSpace::Local);
    const float step = e().viewportSettings.moveStep;
    press("##snapmove");  // disabled while snap is off
    h().drag(h().mouseX, h().mouseY, h().mouseX + 50, h().mouseY, 6);
    EXPECT_EQ(e().viewportSettings.moveStep, step);
    press("Snap");
    EXPECT_TRUE(e().viewportSettings.snap);
    const WidgetRect r = e().toolsWidgets.find("##snapmove");
    const float y = (r.min.y + r.max.y) * 0.5f;
    h().drag(r.min.x + 20, y, r.min.x + 80, y, 6);
    EXPECT_GT(e().viewportSettings.moveStep, step);
}

TEST_F(Tools, UvButtonsUseTheTileSize) {
    e().document.selectObjects({objectId(e(), "Cube")}, SelectOp::Replace);
    h().frame();
    const auto spread = [&] {
        float low = 1e9f, high = -1e9f;
        for (const Face& face : objectNamed(e(), "Cube").mesh->faces) {
            for (const glm::vec2& uv : face.uvs) {
                low = std::min(low, uv.x);
                high = std::max(high, uv.x);
            }
        }
        return high - low;
    };
    e().uvTileSize = 1.0f;
    press("Box");
    EXPECT_EQ(e().status, "UVs updated");
    const float one = spread();
    e().uvTileSize = 2.0f;
    press("Box");
    EXPECT_NEAR(spread(), one / 2.0f, 1e-5f);
    EXPECT_EQ(e().document.history.undoLabel(), "UV Mapping");
    EXPECT_EQ(undoCount(e()), 2u);

    // Nothing selected: the command's own error is reported instead of success.
    e().document.selectObjects({}, SelectOp::Replace);
    h().frame();
    press("Top");
    EXPECT_NE(e().status, "UVs updated");
    EXPECT_EQ(undoCount(e()), 2u);
}

TEST_F(Tools, MeshToolsUseTheirDistancesAndAreDisabledInObjectMode) {
    const size_t vertices = objectNamed(e(), "Cube").mesh->positions.size();
    e().document.selectObjects({objectId(e(), "Cube")}, SelectOp::Replace);
    h().frame();
    press("Delete Selected");  // disabled in Object Mode
    EXPECT_NE(objectId(e(), "Cube"), 0);

    editCubeAllSelected();
    e().document.setElementSelectMode(ElementSelectMode::Face);
    // Only the top face selected, so the extrusion goes straight up by the distance.
    Mesh& mesh = *objectNamed(e(), "Cube").mesh;
    const float top = maxY();
    std::vector<uint32_t> topVertices;
    for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
        if (mesh.positions[i].y == top) {
            topVertices.push_back(i);
        }
    }
    e().document.selectVertices(topVertices, SelectOp::Replace);
    e().extrudeDistance = 0.75f;
    h().frame();
    press("Extrude");
    EXPECT_EQ(e().status, "Extruded");
    EXPECT_NEAR(maxY(), top + 0.75f, 1e-5f);

    e().document.setAllVerticesSelected(true);
    e().mergeDistance = 0.0f;
    h().frame();
    press("Merge by Dist.");
    EXPECT_EQ(objectNamed(e(), "Cube").mesh->positions.size(), vertices + topVertices.size());
    e().mergeDistance = 10.0f;
    h().frame();
    press("Merge by Dist.");
    EXPECT_EQ(e().status, "Merged vertices by distance");
    EXPECT_LT(objectNamed(e(), "Cube").mesh->positions.size(), vertices);  // everything within 10 m merged

    press("Exit Edit Mode (Tab)");
    EXPECT_EQ(e().document.state.mode, EditorMode::Object);
}

}  // namespace
}  // namespace kivo::test
