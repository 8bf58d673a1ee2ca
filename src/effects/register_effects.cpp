// The feedback effect component types of this folder.
#include "effects/register_effects.h"

#include "effects/coins_manager.h"
#include "effects/color_lerp.h"
#include "effects/color_lerp_trailer.h"
#include "effects/foot_print.h"
#include "effects/foot_step_smoke.h"
#include "effects/particle_collector.h"
#include "effects/ps_control.h"
#include "effects/ragdoll.h"
#include "effects/smoke_puff.h"

namespace haul {

// Calls staticType() on each concrete effect component, as one step of registerGameComponents. A
// new effect needs its own line here; ColorLerpBase has none because it is abstract and its two
// kinds describe its fields.
void registerEffectsComponents() {
  CoinsManager::staticType();
  PSControl::staticType();
  ParticleCollector::staticType();
  FootPrint::staticType();
  FootStepSmoke::staticType();
  ColorLerp::staticType();
  ColorLerpTrailer::staticType();
  Ragdoll::staticType();
  SmokePuff::staticType();
}

}  // namespace haul
