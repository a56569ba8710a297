// Registers the program for the current user as the handler of ".kivo" scene files. Runs
// first at every start; every failure is ignored and the program starts normally without it.
#pragma once

namespace kivo {

void registerFileAssociation();

}  // namespace kivo
