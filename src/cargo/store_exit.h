// The store exit: clears the truck's box count, switches the money fountain
// on and plays its sound at most once a second (the lock lives in the store).
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class ParticleEmitter;

class StoreExit : public Component {
  HAUL_COMPONENT(StoreExit)
 public:
  Handle<SceneObject> cargosPoint;
  Handle<SceneObject> profitPoint;
  Handle<SceneObject> moneyFountain;
  Handle<SceneObject> truck;
  Handle<ParticleEmitter> particle;

  void start() override;
  void onTriggerEnter(Shape& other) override;

 private:
  Routine breakeSoundagain();
  Handle<SceneObject> truckPos_;
};

}  // namespace haul
