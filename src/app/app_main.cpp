#include "app/app_main.h"

#include <string_view>

#include "app/application.h"
#include "app/file_association.h"
#include "app/launch_options.h"
#include "editor/brand_images.h"

namespace kivo {

namespace {

// The 256 px application icon, which also becomes the icon of scene files.
std::string_view applicationIconPng() {
    size_t count = 0;
    const EmbeddedFile* files = embeddedImageFiles(&count);
    for (size_t i = 0; i < count; ++i) {
        if (std::string_view(files[i].name) == "icon_256.png") {
            return std::string_view(reinterpret_cast<const char*>(files[i].data), files[i].size);
        }
    }
    return {};
}

}  // namespace

int appMain(int argc, char** argv) {
    // Nothing in the window needs the association, so it is written beside the start-up.
    std::thread association = registerFileAssociationInBackground(applicationIconPng());
    const LaunchOptions options = parseLaunchOptions(argc, argv);
    int code = 0;
    {
        Application application;
        code = application.run(options);
    }
    if (association.joinable()) association.join();
    return code;
}

}  // namespace kivo
