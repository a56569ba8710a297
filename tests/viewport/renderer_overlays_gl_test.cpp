// Wireframe, ground grid, x-ray, object gizmos, the Edit Mode overlay and the selection outline,
// checked as colours at the places the image must show them.
#include "viewport/render_test_support.h"

#include "scene/primitives.h"

namespace kivo {
namespace {

using test::kClearColor;
using test::Rgb;

const Rgb kActiveSelected = test::rgb255(1.0, 0.78, 0.35);
const Rgb kSelected = test::rgb255(0.95, 0.5, 0.12);
const Rgb kSpawn = test::rgb255(0.25, 0.85, 0.40);
const Rgb kGizmo = test::rgb255(0.05, 0.05, 0.05);
const Rgb kElementSelected = test::rgb255(1.0, 0.55, 0.1);
const Rgb kElement = test::rgb255(0.02, 0.02, 0.02);

class RendererOverlays : public test::RendererTest {
protected:
    // True when a pixel within `radius` of the world point is within `tolerance` of the colour.
    bool colorNear(const glm::vec3& world, const Rgb& color, int radius = 1, double tolerance = 6.0) {
        const glm::ivec2 p = pixelOf(world);
        return test::nearestInWindow(frame, p.x, frame.height - 1 - p.y, radius, color) <= tolerance;
    }
    // A line of `color` over `background` passes within a pixel of the world point.
    bool lineNear(const glm::vec3& world, const Rgb& color, const Rgb& background = kClearColor) {
        const glm::ivec2 p = pixelOf(world);
        return test::blendInWindow(frame, p.x, frame.height - 1 - p.y, 1, color, background);
    }
    Rgb at(const glm::vec3& world) {
        const glm::ivec2 p = pixelOf(world);
        return test::pixelRgb(frame, p.x, p.y);
    }
};

TEST_F(RendererOverlays, WireframeDarkensEdgesButNotTheEditedObject) {
    SceneObject* cube = addMesh(makeCube(3.0f));
    cube->transform.rotationEulerDeg = glm::vec3(0, 30, 0);
    const glm::ivec2 centre = pixelOf(glm::vec3(0, 0, 0));
    const double shadedAtEdge = [&] {
        renderFrame();
        return test::pixelRgb(frame, centre.x, pixelOf(glm::vec3(0, 1.5f, 1.5f)).y - 1).g;
    }();
    view.wireframe = true;
    renderFrame();
    // The top front edge of the cube (y = 1.5) crosses the centre column as a dark line.
    const int edgeY = pixelOf(glm::vec3(0, 1.5f, 0)).y;
    double darkest = 255;
    for (int y = edgeY - 3; y <= edgeY + 3; ++y) darkest = std::min(darkest, test::pixelRgb(frame, centre.x, y).g);
    // Black at 0.45 over the shaded face.
    EXPECT_LT(darkest, shadedAtEdge * 0.7);
    // The vertical front edge of the rotated cube is also drawn.
    const glm::vec3 corner = glm::vec3(glm::rotate(glm::mat4(1.0f), glm::radians(30.0f), glm::vec3(0, 1, 0)) *
                                       glm::vec4(1.5f, 0, 1.5f, 1));
    EXPECT_TRUE(colorNear(corner, test::rgb255(0, 0, 0), 2, shadedAtEdge * 0.7));
    const Rgb interior = test::pixelRgb(frame, centre.x, centre.y);

    // The edited object gets no black wireframe: its lines are the Edit Mode overlay's.
    view.editedObjectId = cube->id;
    view.selectMode = ElementSelectMode::Edge;
    renderFrame();
    EXPECT_LE(test::maxChannelDifference(test::pixelRgb(frame, centre.x, centre.y), interior), 2.0);
}

TEST_F(RendererOverlays, GridAxesFadeWithDistanceAndDimAtGrazingAngles) {
    view.showGrid = true;
    // An odd size puts the image centre on a pixel centre: the middle row then looks exactly
    // along the plane through the eye and the X axis, so its pixels lie on the line z = 0.
    view.width = view.height = 161;
    const Rgb red = test::rgb255(0.86, 0.27, 0.30);
    const auto reddish = [](const Rgb& c) { return c.r > c.g + 60 && c.r > c.b + 60; };
    const auto bluish = [](const Rgb& c) { return c.b > c.r + 60 && c.b > c.g + 30; };
    const auto anyInWindow = [&](const glm::vec3& world, auto test) {
        const glm::ivec2 p = pixelOf(world);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (test(test::pixelRgb(frame, p.x + dx, p.y + dy))) return true;
            }
        }
        return false;
    };

    // From above at an angle: the X axis is red, the Z axis blue, in their places.
    lookFrom(glm::vec3(6, 8, 10), glm::vec3(0));
    renderFrame();
    EXPECT_TRUE(anyInWindow(glm::vec3(3, 0, 0), reddish)) << "x axis";
    EXPECT_TRUE(anyInWindow(glm::vec3(-4, 0, 0), reddish)) << "x axis";
    EXPECT_TRUE(anyInWindow(glm::vec3(0, 0, 3), bluish)) << "z axis";
    EXPECT_TRUE(anyInWindow(glm::vec3(0, 0, -4), bluish)) << "z axis";
    EXPECT_FALSE(anyInWindow(glm::vec3(3, 0, 3), reddish));
    EXPECT_FALSE(anyInWindow(glm::vec3(3, 0, 3), bluish));
    // Between lines the clear colour shows through.
    EXPECT_LE(test::maxChannelDifference(at(glm::vec3(2.5f, 0, 2.5f)), kClearColor), 3.0);

    // Looking along -Z from height 10: the grid reaches 120 units and fades out before its end.
    lookFrom(glm::vec3(0, 10, 0), glm::vec3(0, 0, -40));
    renderFrame();
    EXPECT_TRUE(anyInWindow(glm::vec3(0, 0, -20), bluish)) << "the Z axis near the camera";
    EXPECT_LE(test::maxChannelDifference(at(glm::vec3(0, 0, -117)), kClearColor), 4.0) << "faded out far away";

    // The X axis a few pixels beside the origin, from the same distance, seen steeply and at a
    // grazing angle: grazing shows the line at mix(0.35, 1, 4 × 1 / 10) = 0.61 of its strength.
    const auto axisColor = [&](const glm::vec3& eye) {
        lookFrom(eye, glm::vec3(0));
        renderFrame();
        return test::pixelRgb(frame, 80 + 6, 80);
    };
    EXPECT_LE(test::maxChannelDifference(axisColor(glm::vec3(0, 8, 6)), red), 4.0);
    const double strength = 0.35 + 0.65 * 0.4;
    const Rgb dimmed{red.r * strength + kClearColor.r * (1 - strength), red.g * strength + kClearColor.g * (1 - strength),
                     red.b * strength + kClearColor.b * (1 - strength)};
    EXPECT_LE(test::maxChannelDifference(axisColor(glm::vec3(0, 1, std::sqrt(99.0f))), dimmed), 5.0);
}

TEST_F(RendererOverlays, XrayShowsTheEditedMeshThroughAndItsHiddenVertices) {
    SceneObject* cube = addMesh(makeCube(2.0f));
    // Beside it another mesh, which x-ray leaves opaque.
    addMesh(makeCube(1.0f), {-2.5f, 0, 0});
    lookFrom(glm::vec3(3, 2.5f, 4), glm::vec3(0));
    view.editedObjectId = cube->id;
    view.selectMode = ElementSelectMode::Vertex;
    VertexSelection selection(8, 0);
    selection[0] = 1;  // (-1, -1, -1): the corner hidden behind the cube from this eye
    view.vertexSelected = &selection;
    const glm::vec3 hidden(-1, -1, -1);

    renderFrame();
    const Rgb opaqueCentre = at(glm::vec3(0));
    const Rgb otherCentre = at(glm::vec3(-2.5f, 0, 0.5f));
    EXPECT_FALSE(colorNear(hidden, kElementSelected, 1, 30)) << "hidden by the cube without x-ray";

    view.xray = true;
    renderFrame();
    EXPECT_TRUE(colorNear(hidden, kElementSelected, 1, 12)) << "drawn over the cube with x-ray";
    // The edited mesh is drawn at 0.35 alpha: the centre is darker than the opaque shading and
    // lighter than the background alone.
    const Rgb seeThrough = at(glm::vec3(0));
    EXPECT_LT(seeThrough.g, opaqueCentre.g - 20);
    EXPECT_GT(seeThrough.g, kClearColor.g + 5);
    EXPECT_LE(test::maxChannelDifference(at(glm::vec3(-2.5f, 0, 0.5f)), otherCentre), 1.0);
}

struct GizmoCase {
    const char* name;
    ObjectType type;
    LightType lightType;
    glm::vec3 rotationDeg;
    std::vector<glm::vec3> drawn;    // world points on the gizmo's lines
    std::vector<glm::vec3> missing;  // points where this type draws nothing
};

TEST_F(RendererOverlays, GizmosOfEachObjectTypeIgnoreScaleAndTakeSelectionColours) {
    view.width = view.height = 192;
    lookFromFront(3.0f);
    const std::vector<GizmoCase> cases = {
        // 90 degrees: the frustum rim at depth 1 reaches 1.778 sideways and 1 up.
        {"camera", ObjectType::Camera, LightType::Point, {0, 0, 0},
         {{1.7778f, 0, -1}, {-1.7778f, 0.5f, -1}, {0, 1, -1}, {0.6f, -1, -1}, {0, 1.6f, -1}},
         {{2.3f, 0, -1}, {0, 1.3f, -1}}},
        {"spawn point", ObjectType::SpawnPoint, LightType::Point, {0, 0, 0},
         {{0.2121f, 0.85f, 0.2121f}, {-0.2121f, 1.2f, 0.2121f}, {0.3f, 0, 0}, {-0.3f, 1.7f, 0}, {0, 1.72f, 0}},
         {{0.6f, 0.85f, 0}, {0, 0.85f, 0}}},
        // Lights turned so that their -Z axis points along -X, across the screen.
        {"point light", ObjectType::Light, LightType::Point, {0, 90, 0},
         {{0.18f, 0, 0}, {0, 0.18f, 0}},
         {{-1.0f, 0, 0}, {-1.5f, 1.0f, 0}}},
        {"directional light", ObjectType::Light, LightType::Directional, {0, 90, 0},
         {{0.18f, 0, 0}, {-1.0f, 0, 0}, {-1.45f, 0, 0}},
         {{-1.5f, 1.0f, 0}, {-1.8f, 0, 0}}},
        {"spot light", ObjectType::Light, LightType::Spot, {0, 90, 0},
         {{-1.0f, 0, 0}, {-1.5f, 1.0f, 0}, {-1.5f, -1.2f, 0}, {-0.75f, 0.75f, 0}},
         {{-1.8f, 0, 0}, {-1.5f, 1.7f, 0}}},
    };
    for (const GizmoCase& c : cases) {
        SCOPED_TRACE(c.name);
        scene = Scene();
        SceneObject* object = scene.addObject(c.type, "Gizmo");
        object->lightType = c.lightType;
        object->yfovDeg = 90.0f;
        object->outerConeDeg = 45.0f;
        object->transform.rotationEulerDeg = c.rotationDeg;
        object->transform.scale = glm::vec3(3.0f);  // ignored by gizmos
        const Rgb unselected = c.type == ObjectType::SpawnPoint ? kSpawn : kGizmo;
        const std::vector<int32_t> otherSelected = {999, object->id};
        const struct {
            const std::vector<int32_t>* selection;
            int32_t active;
            Rgb color;
        } states[] = {{nullptr, 0, unselected}, {&otherSelected, 999, kSelected}, {&otherSelected, object->id, kActiveSelected}};
        for (const auto& state : states) {
            view.selectedIds = state.selection;
            view.activeId = state.active;
            renderFrame();
            for (const glm::vec3& point : c.drawn) {
                EXPECT_TRUE(lineNear(point, state.color)) << "no line at " << point.x << "," << point.y;
            }
            for (const glm::vec3& point : c.missing) {
                EXPECT_TRUE(colorNear(point, kClearColor, 0, 2)) << "a line at " << point.x << "," << point.y;
                const glm::ivec2 p = pixelOf(point);
                EXPECT_FALSE(test::blendInWindow(frame, p.x, frame.height - 1 - p.y, 2, state.color, kClearColor, 0.2));
            }
        }
    }
    // In Edit Mode there is no selection list and every gizmo takes its unselected colour; a
    // hidden object draws nothing.
    view.selectedIds = nullptr;
    view.activeId = scene.objects[0]->id;
    renderFrame();
    EXPECT_TRUE(lineNear({-1.0f, 0, 0}, kGizmo));
    scene.objects[0]->visible = false;
    renderFrame();
    EXPECT_TRUE(colorNear({-1.0f, 0, 0}, kClearColor, 2, 2));
}

TEST_F(RendererOverlays, EditOverlayShowsElementsOfEachSelectMode) {
    // Two quads side by side: vertices 0..3 left, 4..7 right; the left face is fully selected.
    Mesh mesh;
    for (const float x0 : {-3.0f, 1.0f}) {
        const uint32_t base = mesh.addVertex({x0, -1, 0});
        mesh.addVertex({x0 + 2, -1, 0});
        mesh.addVertex({x0 + 2, 1, 0});
        mesh.addVertex({x0, 1, 0});
        mesh.addFace({base, base + 1, base + 2, base + 3});
    }
    SceneObject* object = addMesh(std::move(mesh));
    view.editedObjectId = object->id;
    view.pixelScale = 2.0f;
    VertexSelection selection = {1, 1, 1, 1, 0, 0, 0, 0};
    view.vertexSelected = &selection;
    // 16 pixels per unit with whole coordinates on pixel centres, so edges cover whole pixels.
    lookFromFront(4.0f);

    const glm::vec3 leftCorner(-3, -1, 0), rightCorner(3, 1, 0);
    const glm::vec3 leftCentre(-2, 0, 0), rightCentre(2, 0, 0);
    const glm::vec3 leftEdge(-2, 1, 0), rightEdge(2, 1, 0);
    // Inside a face, 3 pixels in from a corner along both edges: within a 12-pixel vertex disc only.
    const glm::vec3 nearLeftCorner = leftCorner + glm::vec3(0.1875f, 0.1875f, 0);
    const glm::vec3 nearRightCorner = rightCorner - glm::vec3(0.1875f, 0.1875f, 0);

    const auto shadedFill = [&](const glm::vec3& p) { return at(p); };
    for (const ElementSelectMode mode : {ElementSelectMode::Vertex, ElementSelectMode::Edge, ElementSelectMode::Face}) {
        SCOPED_TRACE(int(mode));
        view.selectMode = mode;
        renderFrame();
        // Selected face tinted orange, the other not.
        const Rgb fill = shadedFill(leftCentre + glm::vec3(0.5f, 0.5f, 0));
        const Rgb plain = shadedFill(rightCentre + glm::vec3(0.5f, 0.5f, 0));
        EXPECT_GT(fill.r - fill.b, plain.r - plain.b + 30);
        // Edges: selected orange, unselected near black.
        EXPECT_TRUE(colorNear(leftEdge, kElementSelected, 0, 3));
        // The unselected edge colour at 0.9 alpha: near black over whatever lies below.
        const Rgb edge = at(rightEdge);
        EXPECT_LT(std::max({edge.r, edge.g, edge.b}), 0.02 * 255 * 0.9 + 0.1 * 255 + 2);
        const bool vertexMode = mode == ElementSelectMode::Vertex;
        const bool faceMode = mode == ElementSelectMode::Face;
        EXPECT_EQ(colorNear(nearLeftCorner, kElementSelected, 0, 10), vertexMode);
        EXPECT_EQ(colorNear(nearRightCorner, kElement, 0, 10), vertexMode);
        EXPECT_EQ(colorNear(leftCentre, kElementSelected, 0, 10), faceMode);
        EXPECT_EQ(colorNear(rightCentre, kElement, 0, 10), faceMode);
    }

    // An edit of the mesh shows in its overlay: a new face brings the right quad's diagonal.
    view.selectMode = ElementSelectMode::Edge;
    const glm::vec3 onDiagonal(2.5f, -0.5f, 0);
    renderFrame();
    EXPECT_GT(at(onDiagonal).g, 100.0);
    object->mesh->addFace({5, 6, 7});
    ++object->mesh->revision;
    renderFrame();
    const Rgb diagonal = at(onDiagonal);
    EXPECT_LT(std::max({diagonal.r, diagonal.g, diagonal.b}), 0.02 * 255 * 0.9 + 0.1 * 255 + 2);
}

TEST_F(RendererOverlays, OutlineSurroundsSelectedMeshesWithTheActiveOneDistinct) {
    SceneObject* active = addMesh(makeCube(1.0f), {-1.8f, 0, 0});
    SceneObject* other = addMesh(makeCube(1.0f), {0, 0, 0});
    SceneObject* unselected = addMesh(makeCube(1.0f), {1.8f, 0, 0});
    const std::vector<int32_t> selection = {other->id, active->id};
    view.selectedIds = &selection;
    view.activeId = active->id;
    lookFromFront(3.0f);
    renderFrame();

    // One pixel outside the top edge of each cube, and a pixel inside.
    const auto above = [&](const SceneObject* object) {
        const glm::ivec2 p = pixelOf(object->transform.position + glm::vec3(0, 0.5f, 0.5f));
        return test::pixelRgb(frame, p.x, p.y + 1);
    };
    EXPECT_LE(test::maxChannelDifference(above(active), kActiveSelected), 3.0);
    EXPECT_LE(test::maxChannelDifference(above(other), kSelected), 3.0);
    EXPECT_LE(test::maxChannelDifference(above(unselected), kClearColor), 3.0);
    const Rgb inside = at(other->transform.position + glm::vec3(0, 0, 0.5f));
    EXPECT_GT(test::maxChannelDifference(inside, kSelected), 40.0);
    // Far from every silhouette nothing is drawn.
    EXPECT_LE(test::maxChannelDifference(at({0, 2.5f, 0}), kClearColor), 3.0);

    // A hidden selected mesh has no outline; Edit Mode (no selection list) draws none at all.
    other->visible = false;
    renderFrame();
    EXPECT_LE(test::maxChannelDifference(above(other), kClearColor), 3.0);
    EXPECT_LE(test::maxChannelDifference(above(active), kActiveSelected), 3.0);
    view.selectedIds = nullptr;
    renderFrame();
    EXPECT_LE(test::maxChannelDifference(above(active), kClearColor), 3.0);
}

}  // namespace
}  // namespace kivo
