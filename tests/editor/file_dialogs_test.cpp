// The file dialogs' pure parts: how SDL's answer becomes a result, and the filters and proposed
// extension of each purpose.
#include <gtest/gtest.h>

#include "editor/file_dialogs.h"

namespace kivo {
namespace {

TEST(FileDialogResult, AnswerBecomesAcceptedCancelledOrFailed) {
    // Each list ends in a null pointer, the form the result builder reads.
    const char* one[] = {"/a/scene.kivo", nullptr};
    const char* two[] = {"/a/first.obj", "/a/second.obj", nullptr};
    const char* none[] = {nullptr};
    const char* emptyName[] = {"", nullptr};
    // Traced: only the first path counts; an empty list, or a first name that is empty, is a
    // cancel. A null list is a failure carrying SDL's reason, or "unknown error" when that reason
    // is null or empty.
    const struct {
        const char* name;
        const char* const* list;
        const char* sdlError;
        bool accepted, failed;
        std::string path, error;
    } cases[] = {
        {"one file", one, nullptr, true, false, "/a/scene.kivo", ""},
        {"only the first of several counts", two, nullptr, true, false, "/a/first.obj", ""},
        {"empty list is a cancel", none, nullptr, false, false, "", ""},
        {"one empty name is a cancel", emptyName, nullptr, false, false, "", ""},
        {"no list failed with SDL's reason", nullptr, "File dialog driver unsupported", false, true, "",
         "File dialog driver unsupported"},
        {"no list and no reason", nullptr, "", false, true, "", "unknown error"},
        {"no list and a null reason", nullptr, nullptr, false, true, "", "unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The request id 7 must come back unchanged in every case, cancelled or failed ones
        // included.
        const FileDialogResult result = makeFileDialogResult(7, c.list, c.sdlError);
        EXPECT_EQ(result.requestId, 7);
        EXPECT_EQ(result.accepted, c.accepted);
        EXPECT_EQ(result.failed, c.failed);
        EXPECT_EQ(result.path, c.path);
        EXPECT_EQ(result.error, c.error);
    }
}

// Open and import purposes propose no extension. The two imports add a combined model filter
// second. None and the out-of-range 42 fall back to the GLB filter and ".glb".
TEST(FileDialogPurposes, FiltersAndExtensionPerPurpose) {
    using P = FileDialogPurpose;
    const struct {
        P purpose;
        std::string firstPattern;
        size_t filterCount;
        std::string extension;
    } cases[] = {
        {P::OpenScene, "kivo", 1, ""},           {P::SaveSceneAs, "kivo", 1, ".kivo"},
        {P::ExportObj, "obj", 1, ".obj"},        {P::ExportObjSelected, "obj", 1, ".obj"},
        {P::ExportGlb, "glb", 1, ".glb"},        {P::ExportGlbSelected, "glb", 1, ".glb"},
        {P::ImportFbx, "fbx", 2, ""},            {P::ImportObj, "obj", 2, ""},
        {P::LoadTexture, "png;jpg;jpeg;tga;bmp;psd;gif;hdr", 1, ""},
        {P::None, "glb", 1, ".glb"},             {static_cast<P>(42), "glb", 1, ".glb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.purpose));
        const FileDialogFilters filters = fileDialogFilters(c.purpose);
        // ASSERT stops the case before filters[0] is read from a list of the wrong size.
        ASSERT_EQ(filters.size(), c.filterCount);
        EXPECT_EQ(filters[0].second, c.firstPattern);
        if (c.filterCount == 2) {
            EXPECT_EQ(filters[1], std::make_pair(std::string("All 3D models (*.fbx, *.obj)"), std::string("fbx;obj")));
        }
        EXPECT_EQ(fileDialogExtension(c.purpose), c.extension);
    }
}

TEST(FileDialogQueue, ResultsComeOutOldestFirstAndCountThePending) {
    FileDialogs dialogs;
    // With pending set to 2 the dialogs count as busy; two pushed results are expected to clear
    // it.
    dialogs.queue->pending = 2;
    EXPECT_TRUE(dialogs.isBusy());
    FileDialogResult first;
    first.requestId = 1;
    FileDialogResult second;
    second.requestId = 2;
    dialogs.pushResult(std::move(first));
    dialogs.pushResult(std::move(second));
    EXPECT_FALSE(dialogs.isBusy());
    FileDialogResult out;
    // Results come out oldest first, and polling an empty queue returns false.
    ASSERT_TRUE(dialogs.pollResult(out));
    EXPECT_EQ(out.requestId, 1);
    ASSERT_TRUE(dialogs.pollResult(out));
    EXPECT_EQ(out.requestId, 2);
    EXPECT_FALSE(dialogs.pollResult(out));
}

}  // namespace
}  // namespace kivo
