/*
 * Tests the editor's text feedback helpers: counting and formatting scene statistics, shortening
 * text with an ellipsis measured by a width function the caller passes in, composing the window
 * title, and the Editor's status, error and result reporting. The pure functions are checked
 * against literal strings. The Editor tests build it from a null argument and check that every
 * feedback call already works then.
 */
#include "editor/feedback_text.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "editor/editor.h"
#include "scene/scene.h"

namespace kivo {
namespace {

// Triangles are corners minus two per face: faces of 3, 4, 5 and 2 corners give 1 + 2 + 3 + 0 = 6
// triangles from four faces. The camera and the empty mesh each add one object but no vertices, so
// there are 3 objects and 5 vertices.
TEST(SceneStatistics, CountsTrianglesAsCornersMinusTwoPerFace) {
    Scene scene;
    SceneObject& mesh = *scene.addObject(ObjectType::Mesh, "Mesh");
    for (int i = 0; i < 5; ++i) {
        mesh.mesh->addVertex(glm::vec3(static_cast<float>(i), 0, 0));
    }
    mesh.mesh->addFace({0, 1, 2});
    mesh.mesh->addFace({0, 1, 2, 3});
    mesh.mesh->addFace({0, 1, 2, 3, 4});
    mesh.mesh->addFace({0, 1});  // a degenerate face counts as a face but adds no triangle
    scene.addObject(ObjectType::Camera, "Camera");
    scene.addObject(ObjectType::Mesh, "Empty mesh");

    const SceneStatistics s = countSceneStatistics(scene);
    EXPECT_EQ(s.objects, 3u);
    EXPECT_EQ(s.vertices, 5u);
    EXPECT_EQ(s.faces, 4u);
    EXPECT_EQ(s.triangles, 6u);
}

TEST(SceneStatistics, TextNamesWhatIsSelectedByMode) {
    // The braces fill objects, vertices, faces and triangles in that order, as the expected text
    // shows.
    const SceneStatistics s{5, 12, 7, 14};
    EXPECT_EQ(statisticsText(false, 1, s), "Selected 1  |  Objects 5  |  Verts 12  |  Faces 7  |  Tris 14");
    // A true first argument appends " verts" to the selected count; the rest of the line is
    // unchanged.
    EXPECT_EQ(statisticsText(true, 8, s), "Selected 8 verts  |  Objects 5  |  Verts 12  |  Faces 7  |  Tris 14");
}

// Width one per character (UTF-8 continuation bytes add nothing), so a cut inside a character
// would show in the result.
float characterCount(std::string_view text) {
    float count = 0;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx are UTF-8 continuation bytes and add nothing, so "\xC3\x9C"
        // measures 1 and a split character would show as a wrong width.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1.0f : 0.0f;
    }
    return count;
}

TEST(StatusText, LongTextIsCutOnACharacterAndEndsInAnEllipsis) {
    struct Case {
        const char* text;
        float maxWidth;
        const char* shown;
    };
    // Traced: "Saved scene" at width 9 leaves 6 units beside the 3-unit "...", giving "Saved "
    // with its trailing space dropped. Width 10 keeps "Saved s". Width 5 holds "Saved" whole with
    // no ellipsis. Width 2.5 cannot hold even "...", so the result is empty.
    const Case cases[] = {
        {"Saved", 10, "Saved"},
        {"Saved", 5, "Saved"},
        {"Saved scene", 8, "Saved..."},
        {"Saved scene", 9, "Saved..."},  // the space before the cut goes
        {"Saved scene", 10, "Saved s..."},
        {"\xC3\x9C" "ber", 4, "\xC3\x9C" "ber"},
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 5, "\xC3\xA4\xC3\xA4..."},
        {"Long", 3, "..."},
        {"Long", 2.5f, ""},
        {"", 0, ""},
        {"", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.maxWidth));
        const std::string shown = fitTextWithEllipsis(c.text, c.maxWidth, characterCount);
        EXPECT_EQ(shown, c.shown);
        // Whatever is returned must fit the width, with a negative width treated as zero.
        EXPECT_LE(characterCount(shown), std::max(c.maxWidth, 0.0f));
    }
}

TEST(WindowTitle, NamesProjectSceneAndUnsavedChanges) {
    struct Case {
        const char* root;
        const char* scene;
        bool dirty;
        const char* title;
    };
    const Case cases[] = {
        {"", "Untitled", false, "KIVO 3D Studio - Untitled"},
        {"", "Untitled", true, "KIVO 3D Studio - Untitled *"},
        {"/home/me/Games/Demo", "Level1.kivo", true, "KIVO 3D Studio - Demo - Level1.kivo *"},
        {"/home/me/Games/Demo", "Level1.kivo", false, "KIVO 3D Studio - Demo - Level1.kivo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(composeWindowTitle(c.root, c.scene, c.dirty), c.title);
    }
}

// The feedback operations work before Dear ImGui runs (the shell may report start-up results).
TEST(EditorFeedback, WithoutInterfaceContextStatusTimeIsZero) {
    Editor editor(nullptr);
    editor.statusTime = 5;
    // With no interface context the status timer is reset to 0 instead of a clock value,
    // overwriting the 5 set above.
    editor.setStatus("Saved");
    EXPECT_EQ(editor.status, "Saved");
    EXPECT_EQ(editor.statusTime, 0);

    // The status joins title and detail with ": ", and the two parts are kept separately for the
    // error prompt.
    editor.showError("Save failed", "Cannot open file for writing: /x/y.kivo");
    EXPECT_EQ(editor.status, "Save failed: Cannot open file for writing: /x/y.kivo");
    EXPECT_EQ(editor.errorTitle, "Save failed");
    EXPECT_EQ(editor.errorDetail, "Cannot open file for writing: /x/y.kivo");
    EXPECT_TRUE(editor.openErrorPrompt);

    editor.openErrorPrompt = false;
    // The first argument picks the text: false shows the second argument, true shows the third and
    // ignores the second.
    editor.reportResult(false, "Nothing to merge.", "Merged");
    EXPECT_EQ(editor.status, "Nothing to merge.");
    editor.reportResult(true, "ignored", "Merged");
    EXPECT_EQ(editor.status, "Merged");
    EXPECT_FALSE(editor.openErrorPrompt) << "a result never opens the error box";
}

TEST(EditorFeedback, WindowTitleFollowsTheDocument) {
    Editor editor(nullptr);
    EXPECT_EQ(editor.windowTitle(), "KIVO 3D Studio - Untitled");
    // Recording an undo step marks the document dirty, which adds " *" to the title.
    editor.document.pushUndo("Change");
    EXPECT_EQ(editor.windowTitle(), "KIVO 3D Studio - Untitled *");
    // The title uses only the last component of the project root ("Demo") and the scene file's
    // name.
    editor.project.root = "/tmp/Demo";
    editor.document.scenePath = "/tmp/Demo/Scenes/Level1.kivo";
    editor.document.dirty = false;
    EXPECT_EQ(editor.windowTitle(), "KIVO 3D Studio - Demo - Level1.kivo");
}

}  // namespace
}  // namespace kivo
