// Shared by the panel tests: one editor per test suite, reset between cases, and lookups of
// objects by name and of Outliner rows by object.
#pragma once

#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "editor/editor_test_support.h"

namespace kivo::test {

inline int32_t objectId(Editor& e, const std::string& name) {
    for (const auto& object : e.document.state.scene.objects) {
        if (object->name == name) {
            return object->id;
        }
    }
    return 0;
}

inline SceneObject& objectNamed(Editor& e, const std::string& name) {
    SceneObject* object = e.document.state.scene.findObject(objectId(e, name));
    EXPECT_NE(object, nullptr) << name;
    static SceneObject none(0, ObjectType::Mesh, "");
    return object != nullptr ? *object : none;
}

inline size_t undoCount(Editor& e) { return e.document.history.undoStack.size(); }

// The failure of the dialog just asked for (no dialog program runs) leaves the queue before a
// frame takes it: the dialog then stands for one still open, which a result pushed later for
// `askId` answers.
inline void holdDialogOpen(Editor& e, FileDialogPurpose purpose, int32_t* askId) {
    FileDialogResult failed;
    ASSERT_TRUE(e.fileDialogs.pollResult(failed)) << "no dialog was asked for";
    ASSERT_EQ(failed.requestId, static_cast<int32_t>(purpose));
    ASSERT_TRUE(failed.failed);
    *askId = failed.askId;
    std::lock_guard<std::mutex> lock(e.fileDialogs.queue->mutex);
    ++e.fileDialogs.queue->pending;
}

// A scene like the default one, each object and material named with `prefix` before its name,
// saved at `path`; returns `path`.
inline std::string saveRenamedDefaultScene(const std::string& path, const std::string& prefix) {
    EditorDocument other;
    for (auto& object : other.state.scene.objects) object->name = prefix + object->name;
    for (Material& material : other.state.scene.materials) material.name = prefix + material.name;
    std::string error;
    EXPECT_TRUE(other.saveSceneAs(path, &error)) << error;
    return path;
}

// A fresh default document and every panel shown.
inline void resetPanels(EditorHarness& h) {
    closePopups(h);
    Editor& e = h.editor();
    e.document = EditorDocument();
    e.project = Project();
    e.layoutState.showOutliner = e.layoutState.showProperties = e.layoutState.showTools = e.layoutState.showUvEditor = e.layoutState.showExplorer = true;
    e.outliner.renamingId = 0;
    h.key(ImGuiMod_Ctrl, false);
    h.key(ImGuiMod_Shift, false);
    h.mouseMove(1, 1);
    h.frames(2);
}

class PanelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        harness = new EditorHarness;
        std::string error;
        ASSERT_TRUE(harness->start(&error)) << error;
        harness->editor().splash.done = true;
        harness->frames(3);
    }
    static void TearDownTestSuite() {
        delete harness;
        harness = nullptr;
    }
    void SetUp() override { resetPanels(*harness); }
    EditorHarness& h() { return *harness; }
    Editor& e() { return harness->editor(); }
    static inline EditorHarness* harness = nullptr;
};

}  // namespace kivo::test
