// The idle road component types of this folder.
#include "idle/register_idle.h"

namespace haul {

void registerIdleComponents() {}

}  // namespace haul
