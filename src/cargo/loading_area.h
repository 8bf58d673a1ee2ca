// The loading area: while the truck stays in its trigger volume, the pile's
// boxes hop one every 0.1 s onto the truck stack, into a grid of 16 layers
// of 6; once the pile is empty the run is set going.
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class LoadingArea : public Component {
  HAUL_COMPONENT(LoadingArea)
 public:
  float elapsed = 0;
  Handle<SceneObject> Cargos;        // the pile; its last child goes next
  Handle<SceneObject> cargoPoint;    // the truck stack (carries CargoPoint)
  Handle<SceneObject> StackBalance;  // the stack's balance body

  void onTriggerStay(Shape& other) override;
  void onTriggerExit(Shape& other) override;

  // The landing slot in the truck stack's local space for the box that left
  // the pile at count r (bracket k = (96 - r) / 2), given the stack count n
  // when it lands; and the jump power of its layer.
  static Vec3 slot(int r, int n);
  static float jumpPower(int layer) { return layer < 2 ? 1.5f : static_cast<float>(layer); }

 private:
  void OutputTime();
  void setBalanceKinematic(bool kinematic);
};

}  // namespace haul
