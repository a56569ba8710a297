// The Tools panel through the real editor frame: each button reaches its command, and each
// setting (UV tile size, extrude and merge distances, gizmo and snap values) is the one used.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <functional>

#include <gtest/gtest.h>

#include "editor/panel_test_support.h"
#include "io/files.h"

namespace kivo::test {
namespace {

// Every helper here works through the drawn panel: a widget is found by the rectangle the Tools
// panel recorded for it in the last frame, so a button that is hidden or moved fails the test the
// way a user's click would.
class Tools : public PanelTest {
  protected:
    // Clicks the widget, scrolling the window to it first when it lies below the edge.
    void press(const char* id) {
        // A widget that was not drawn gives a rectangle whose max.x is not above its min.x, which
        // the assertion below reports with the widget's id.
        WidgetRect r = e().tools.widgets.find(id);
        ImGuiWindow* window = ImGui::FindWindowByName("Tools");
        if (window != nullptr && r.max.y > window->InnerClipRect.Max.y) {
            // The window scrolls down by the overshoot plus an 8-pixel margin: with the scroll at
            // 100 and a button bottom 30 pixels below the clip edge, the scroll becomes 138; the
            // two frames let the scroll apply and the rectangle be recorded again before it is
            // looked up.
            ImGui::SetScrollY(window, window->Scroll.y + (r.max.y - window->InnerClipRect.Max.y) + 8);
            h().frames(2);
            r = e().tools.widgets.find(id);
        } else if (window != nullptr && r.min.y < window->InnerClipRect.Min.y) {
            // This is the same for a widget above the visible area, with the scroll clamped at 0
            // so it never goes negative.
            ImGui::SetScrollY(window, std::max(0.0f, window->Scroll.y - (window->InnerClipRect.Min.y - r.min.y) - 8));
            h().frames(2);
            r = e().tools.widgets.find(id);
        }
        ASSERT_GT(r.max.x, r.min.x) << id << " was not drawn";
        // The click lands at the widget's centre, and one more frame lets the command run before
        // the caller checks its effect.
        h().click((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
        h().frame();
    }
    SceneObject* active() { return e().document.activeObject(); }
    // This leaves only the Cube selected and in Edit Mode with every vertex selected, then draws a
    // frame so the panel shows the Edit Mode tools; a failed enter only ends this helper, not the
    // calling test.
    void editCubeAllSelected() {
        e().document.selectObjects({objectId(e(), "Cube")}, SelectOp::Replace);
        ASSERT_TRUE(e().document.enterEditMode());
        e().document.setAllVerticesSelected(true);
        h().frame();
    }
    // The start of -1e9 is replaced by any real vertex height; a mesh with no vertices yields
    // -1e9.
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
    // The ".001" names expect the starting scene to hold an object of that name already; an empty
    // name skips the name check for objects whose names the test does not fix.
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
    // Spawn Point is the last row, so the newest object, appended at the end, must be of that
    // type.
    EXPECT_EQ(e().document.state.scene.objects.back()->type, ObjectType::SpawnPoint);
    // Exactly one directional light in the whole scene means it is the Sun Light's, so the Point
    // Light made some other light type and the starting scene holds no directional light.
    const auto lights = std::count_if(e().document.state.scene.objects.begin(), e().document.state.scene.objects.end(),
                                      [](const auto& o) { return o->type == ObjectType::Light && o->lightType == LightType::Directional; });
    EXPECT_EQ(lights, 1);
}

// One GET over loopback; the server closes the connection after its answer. Empty when
// nothing answers.
std::string httpGet(int32_t port, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{60, 0};  // a safety limit only: the server answers and closes
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    std::string reply;
    // When nothing listens the connect fails and the reply stays empty, which the stopped-server
    // check relies on.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // A send that writes only part of the request counts as failure and also leaves the reply
        // empty.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t got = 0;
            // Reading stops when recv returns 0, because the server closed, or below 0, on an
            // error or the receive timeout; whatever arrived before that is kept.
            while ((got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0) {
                reply.append(buffer, static_cast<size_t>(got));
            }
        }
    }
    ::close(fd);
    return reply;
}

// The stand-in browser runs detached from the editor, so its record may come a moment later
// (a minute at most on a busy machine).
std::string waitForOpenedUrls(const std::string& file) {
    std::string text;
    // That is 1200 tries at 50 ms each, 60 seconds in all, and the loop ends on the first read
    // that gives text.
    for (int i = 0; i < 1200 && text.empty(); ++i) {
        if (!readFile(file, &text, nullptr)) {
            text.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return text;
}

TEST_F(Tools, BuildAndRunServesTheGameUntilStopped) {
    // The record is removed first so the wait below sees only the open made by this press.
    std::filesystem::remove(h().openedUrlsFile());
    press("Build and Run (Web)  F5");
    ASSERT_TRUE(e().gameServer.isRunning()) << e().statusLine.text << " / " << e().prompts.errorDetail;
    const int32_t port = e().gameServer.boundPort();
    // The address uses the port the server actually bound, not a fixed one.
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    // The default scene starts at its Spawn Point; an unsaved scene goes to the preference folder.
    EXPECT_EQ(e().statusLine.text, "Game running at " + url);
    const std::string folder = e().webBuildDirectory();
    EXPECT_EQ(folder, h().dataHome + "/KIVO/KIVO 3D Studio/WebBuild/Untitled_web");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/scene.glb"));
    EXPECT_EQ(waitForOpenedUrls(h().openedUrlsFile()), url + "\n");

    const std::string page = httpGet(port, "/");
    // An rfind anchored at position 0 is a starts-with test on the status line.
    EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u) << page.substr(0, 200);
    EXPECT_NE(page.find("<title>KIVO Game</title>"), std::string::npos);

    // The panel shows the address, and no phone address while phones are not allowed.
    h().frame();
    // The Stop Server button is drawn only while the server runs, so a positive right edge shows
    // it is present.
    EXPECT_GT(e().tools.widgets.find("Stop Server").max.x, 0.0f);
    EXPECT_TRUE(e().gameServer.lanUrl().empty());

    // "Open" asks the browser again.
    std::filesystem::remove(h().openedUrlsFile());
    press("Open");
    EXPECT_EQ(waitForOpenedUrls(h().openedUrlsFile()), url + "\n");

    // Allowing phones restarts the server on every interface.
    press("Allow phones on my network");
    EXPECT_TRUE(e().allowLan);
    EXPECT_TRUE(e().gameServer.isRunning());
    EXPECT_TRUE(e().gameServer.allowsLan());
    // The port is asked for again because the restart on every interface may bind a different one.
    EXPECT_EQ(httpGet(e().gameServer.boundPort(), "/scene.glb").rfind("HTTP/1.1 200", 0), 0u);
    // A second press turns the setting off again before the server is stopped.
    press("Allow phones on my network");

    press("Stop Server");
    EXPECT_FALSE(e().gameServer.isRunning());
    EXPECT_EQ(e().statusLine.text, "Game server stopped");
    EXPECT_EQ(e().tools.widgets.find("Stop Server").max.x, 0.0f);
    // The old port no longer answers, so httpGet returns an empty string.
    EXPECT_TRUE(httpGet(port, "/").empty());
    // With the server stopped, allowing phones only stores the setting.
    press("Allow phones on my network");
    EXPECT_TRUE(e().allowLan);
    EXPECT_FALSE(e().gameServer.isRunning());
    EXPECT_EQ(e().statusLine.text, "Game server stopped");
    // The setting is put back to off so it does not carry into later tests.
    e().allowLan = false;
}

TEST_F(Tools, ProjectSceneBuildsIntoTheProjectsBuildsFolder) {
    TempDir project;
    e().project.root = project.path;
    e().document.scenePath = project.path + "/Scenes/Level1.kivo";
    auto& objects = e().document.state.scene.objects;
    // With every Spawn Point removed the build must fall back to a default start, which the status
    // line below reports.
    objects.erase(std::remove_if(objects.begin(), objects.end(), [](const auto& o) { return o->type == ObjectType::SpawnPoint; }),
                  objects.end());
    // Passing false builds without serving, as the stopped server shows; the folder is the
    // project's Builds folder with the scene's stem and "_web", so Level1.kivo becomes Level1_web.
    e().buildWebGame(false);
    EXPECT_FALSE(e().gameServer.isRunning());
    const std::string folder = project.path + "/Builds/Level1_web";
    EXPECT_EQ(e().statusLine.text,
              "Built web game in " + folder + " (no Spawn Point in the scene: using a default start position)");
    std::string page;
    ASSERT_TRUE(readFile(folder + "/index.html", &page, nullptr));
    // The page title comes from the scene name rather than the default "KIVO Game".
    EXPECT_NE(page.find("<title>Level1</title>"), std::string::npos);
}

TEST_F(Tools, FailedBuildShowsTheErrorAndLeavesTheServerAlone) {
    TempDir project;
    const std::string blocker = project.file("file");
    ASSERT_TRUE(writeFileAtomic(blocker, "x", 1, nullptr));
    e().project.root = blocker;  // the Builds folder cannot be made beneath a file
    e().document.scenePath = project.path + "/Level1.kivo";
    // This asks to build and run, yet the failure must stop before any server starts.
    e().buildWebGame(true);
    EXPECT_EQ(e().prompts.errorTitle, "Web build failed");
    EXPECT_FALSE(e().prompts.errorDetail.empty());
    EXPECT_FALSE(e().gameServer.isRunning());
    // The error is shown as a modal only once a frame is drawn.
    h().frame();
    EXPECT_EQ(topPopup(), "Error##modal");
    closePopups(h());
}

TEST_F(Tools, GizmoAndSnapSettings) {
    press("Rotate");
    EXPECT_EQ(e().viewportSettings.gizmoOperation, GizmoOperation::Rotate);
    press("Local");
    EXPECT_EQ(e().viewportSettings.gizmoSpace, GizmoSpace::Local);
    const float step = e().viewportSettings.moveStep;
    // Dragging the disabled field 50 pixels to the right in 6 steps must leave the step unchanged.
    press("##snapmove");  // disabled while snap is off
    h().drag(h().mouseX, h().mouseY, h().mouseX + 50, h().mouseY, 6);
    EXPECT_EQ(e().viewportSettings.moveStep, step);
    press("Snap");
    EXPECT_TRUE(e().viewportSettings.snap);
    const WidgetRect r = e().tools.widgets.find("##snapmove");
    const float y = (r.min.y + r.max.y) * 0.5f;
    // Once snap is on, the same kind of drag inside the field, from 20 to 80 pixels past its left
    // edge, raises the step.
    h().drag(r.min.x + 20, y, r.min.x + 80, y, 6);
    EXPECT_GT(e().viewportSettings.moveStep, step);
}

TEST_F(Tools, UvButtonsUseTheTileSize) {
    e().document.selectObjects({objectId(e(), "Cube")}, SelectOp::Replace);
    h().frame();
    // The spread is the width in U across every face corner of the Cube.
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
    e().toolSettings.uvTileSize = 1.0f;
    press("Box");
    EXPECT_EQ(e().statusLine.text, "UVs updated");
    const float one = spread();
    e().toolSettings.uvTileSize = 2.0f;
    press("Box");
    // Doubling the tile size halves the spread: a spread of 3 at size 1 becomes 1.5 at size 2.
    EXPECT_NEAR(spread(), one / 2.0f, 1e-5f);
    EXPECT_EQ(e().document.history.undoLabel(), "UV Mapping");
    // Each Box press is its own undo entry.
    EXPECT_EQ(undoCount(e()), 2u);

    // Nothing selected: the command's own error is reported instead of success.
    e().document.selectObjects({}, SelectOp::Replace);
    h().frame();
    press("Top");
    EXPECT_NE(e().statusLine.text, "UVs updated");
    // The failed mapping adds no undo entry.
    EXPECT_EQ(undoCount(e()), 2u);
}

TEST_F(Tools, MeshToolsUseTheirDistancesAndAreDisabledInObjectMode) {
    const size_t vertices = objectNamed(e(), "Cube").mesh->positions.size();
    e().document.selectObjects({objectId(e(), "Cube")}, SelectOp::Replace);
    h().frame();
    // The button is disabled in Object Mode, so the press must not delete the Cube and its id
    // stays non-zero.
    press("Delete Selected");  // disabled in Object Mode
    EXPECT_NE(objectId(e(), "Cube"), 0);

    editCubeAllSelected();
    e().document.setElementSelectMode(ElementSelectMode::Face);
    // Only the top face selected, so the extrusion goes straight up by the distance.
    Mesh& mesh = *objectNamed(e(), "Cube").mesh;
    const float top = maxY();
    std::vector<uint32_t> topVertices;
    for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
        // An exact float compare is used because the top vertices share the very same height
        // value.
        if (mesh.positions[i].y == top) {
            topVertices.push_back(i);
        }
    }
    e().document.selectVertices(topVertices, SelectOp::Replace);
    e().toolSettings.extrudeDistance = 0.75f;
    h().frame();
    press("Extrude");
    EXPECT_EQ(e().statusLine.text, "Extruded");
    EXPECT_NEAR(maxY(), top + 0.75f, 1e-5f);

    e().document.setAllVerticesSelected(true);
    e().toolSettings.mergeDistance = 0.0f;
    h().frame();
    press("Merge by Dist.");
    // At distance 0 nothing merges, so the count stays at the original vertices plus those the
    // extrusion added for the top face.
    EXPECT_EQ(objectNamed(e(), "Cube").mesh->positions.size(), vertices + topVertices.size());
    e().toolSettings.mergeDistance = 10.0f;
    h().frame();
    press("Merge by Dist.");
    EXPECT_EQ(e().statusLine.text, "Merged vertices by distance");
    // At 10 the Cube's vertices all lie within range, so the count drops below the original.
    EXPECT_LT(objectNamed(e(), "Cube").mesh->positions.size(), vertices);  // everything within 10 m merged

    press("Exit Edit Mode (Tab)");
    EXPECT_EQ(e().document.state.mode, EditorMode::Object);
}

}  // namespace
}  // namespace kivo::test
