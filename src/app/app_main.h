// The program's entry: registers the file association, reads the command line and runs the
// application shell. Returns the process exit code.
#pragma once

namespace kivo {

int appMain(int argc, char** argv);

}  // namespace kivo
