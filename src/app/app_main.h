// The program's entry: starts the file association beside the start-up, reads the command line,
// runs the application shell and waits for the association. Returns the process exit code.
#pragma once

namespace kivo {

int appMain(int argc, char** argv);

}  // namespace kivo
