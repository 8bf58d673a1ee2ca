// The unloading area at the store: halts the truck, takes its boxes one
// every 0.1 s from the top of the truck stack onto the store stack (16
// layers of 6), adds 10 to the run's score per box and sends a coin to the
// money counter.
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class StarCoinManager;

class UnLoadingArea : public Component {
  HAUL_COMPONENT(UnLoadingArea)
 public:
  float elapsed = 0;
  Handle<SceneObject> Cargos;      // the truck stack (the source)
  Handle<SceneObject> cargoPoint;  // the store stack (the destination)
  Handle<SceneObject> profitPoint;
  Handle<SceneObject> moneyPrefab;
  Handle<StarCoinManager> starManager;
  float fark = 0;
  int countC = 0;

  void start() override;
  void update() override;
  void onTriggerStay(Shape& other) override;

  // Store-stack slot of the box unloaded at count c (3..98) for a given
  // column toggle; and the jump power of its layer.
  static Vec3 slot(int c, float fark);
  static float jumpPower(int layer) { return layer <= 13 ? 11.25f - 0.75f * static_cast<float>(layer) : 1.5f; }

 private:
  void OutputTime();
  Routine wait01(Handle<SceneObject> truck);
  Routine wait();
};

}  // namespace haul
