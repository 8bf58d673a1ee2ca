// The store exit's payout.
#include "cargo/store_exit.h"

#include "cargo/cargo_point.h"
#include "core/keys.h"
#include "core/sound_manager.h"
#include "platform/particles/particle_emitter.h"
#include "platform/physics/shape.h"
#include "platform/store/store.h"

namespace haul {

HAUL_REGISTER_COMPONENT(StoreExit)
void StoreExit::describe(TypeBuilder<StoreExit>& t) {
  t.field("cargosPoint", &StoreExit::cargosPoint)
      .field("profitPoint", &StoreExit::profitPoint)
      .field("moneyFountain", &StoreExit::moneyFountain)
      .field("truck", &StoreExit::truck)
      .field("particle", &StoreExit::particle);
}

void StoreExit::start() {
  if (ParticleEmitter* p = particle.get()) p->Stop();
}

void StoreExit::onTriggerEnter(Shape& other) {
  if (!other.object().compareTag(tags::Truck)) return;
  if (SceneObject* cp = cargosPoint.get())
    if (CargoPoint* c = cp->getComponent<CargoPoint>()) c->itemHoldingNo = 0;
  if (store().getInt(keys::moneyFSound) == 0) {
    if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio7, 0.4f);
    store().setInt(keys::moneyFSound, 1);
  }
  startRoutine(breakeSoundagain());
  if (SceneObject* f = moneyFountain.get()) f->setActive(true);
}

Routine StoreExit::breakeSoundagain() {
  co_await WaitSeconds{1.0f};
  store().setInt(keys::moneyFSound, 0);
}

}  // namespace haul
