#include "app/app_main.h"

#include "app/application.h"
#include "app/file_association.h"
#include "app/launch_options.h"

namespace kivo {

int appMain(int argc, char** argv) {
    registerFileAssociation();
    const LaunchOptions options = parseLaunchOptions(argc, argv);
    Application application;
    return application.run(options);
}

}  // namespace kivo
