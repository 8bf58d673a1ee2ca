// The store exit's payout.
#include "cargo/store_exit.h"

#include "cargo/cargo_point.h"
#include "core/check_rules.h"
#include "core/keys.h"
#include "core/sound_manager.h"
#include "platform/particles/particle_emitter.h"
#include "platform/physics/shape.h"
#include "platform/store/store.h"

namespace haul {

namespace {

// The exit empties the truck stack's count and switches the fountain on.
void checkStoreExit(const StoreExit& e, CheckContext& ctx) {
  using namespace checks;
  // Applies outside a scene as well; the checks after the early return need one, since the truck
  // is looked up in it.
  carries<CargoPoint>(ctx, "cargosPoint", e.cargosPoint);
  if (!inScene(ctx)) return;
  if (requiredWith<CargoPoint>(ctx, "cargosPoint", e.cargosPoint, "the truck stack whose count is cleared"))
    if (const PlayerController* truck = truckIn(ctx.scene()); truck && e.cargosPoint.get() != truck->CargoPoint.get())
      ctx.problem("cargosPoint", "is not the truck's stack (its PlayerController's CargoPoint)");
  required(ctx, "moneyFountain", e.moneyFountain, "the money fountain switched on at the exit");
}

}  // namespace

HAUL_REGISTER_COMPONENT(StoreExit)
void StoreExit::describe(TypeBuilder<StoreExit>& t) {
  t.field("cargosPoint", &StoreExit::cargosPoint)
      .field("profitPoint", &StoreExit::profitPoint)
      .field("moneyFountain", &StoreExit::moneyFountain)
      .field("truck", &StoreExit::truck)
      .field("particle", &StoreExit::particle)
      .check(&checkStoreExit);
}

void StoreExit::start() {
  if (ParticleEmitter* p = particle.get()) p->Stop();
}

void StoreExit::onTriggerEnter(Shape& other) {
  if (!other.object().compareTag(tags::Truck)) return;
  // LoadingArea places each box by this count, 1.5 units further along per box, so the next load
  // must start again from 0.
  if (SceneObject* cp = cargosPoint.get())
    if (CargoPoint* c = cp->getComponent<CargoPoint>()) c->itemHoldingNo = 0;
  // The lock guards only the sound: a truck entering while it is 1 still clears the count and
  // switches the fountain on.
  if (store().getInt(keys::moneyFSound) == 0) {
    if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio7, 0.4f);
    store().setInt(keys::moneyFSound, 1);
  }
  // Started on every truck entry, even when the sound was skipped, so a 1 left over in the store
  // is cleared a second after the next entry.
  startRoutine(breakeSoundagain());
  if (SceneObject* f = moneyFountain.get()) f->setActive(true);
}

Routine StoreExit::breakeSoundagain() {
  // Only this routine waits; onTriggerEnter carries on, so the fountain does not come on a second
  // late.
  co_await WaitSeconds{1.0f};
  store().setInt(keys::moneyFSound, 0);
}

}  // namespace haul
