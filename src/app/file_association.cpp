#include "app/file_association.h"

namespace kivo {

// The desktop registration is not built yet; starting without it is allowed.
void registerFileAssociation() {}

}  // namespace kivo
