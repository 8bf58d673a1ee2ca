// One call per folder. A new game folder adds its register function here and
// nowhere else: folders below this one never include each other's registries.
#include "game/register_game.h"

#include "cargo/register_cargo.h"
#include "core/register_core.h"
#include "effects/register_effects.h"
#include "hazards/register_hazards.h"
#include "idle/register_idle.h"
#include "platform/register_platform.h"
#include "stations/register_stations.h"
#include "truck/register_truck.h"

namespace haul {

void registerGameComponents() {
  registerPlatformComponents();
  registerCoreComponents();
  registerTruckComponents();
  registerCargoComponents();
  registerHazardsComponents();
  registerStationsComponents();
  registerEffectsComponents();
  registerIdleComponents();
}

}  // namespace haul
