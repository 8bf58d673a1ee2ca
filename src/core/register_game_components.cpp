// The list of the games' component types.
#include "core/register_game_components.h"

namespace haul {

void registerGameComponents() {}

}  // namespace haul
