// Flies a coin icon across the screen from a world event to the money
// counter icon, then removes it and runs the caller's completion action.
// The coin layer is a screen-space overlay: a node's world position there is
// its position in screen pixels.
#pragma once

#include <functional>

#include "platform/animation/animator.h"
#include "platform/camera/virtual_camera.h"
#include "platform/object/component_type.h"
#include "platform/ui/ui_components.h"

namespace haul {

class StarCoinManager : public Component {
  HAUL_COMPONENT(StarCoinManager)
 public:
  float speed = 0;
  Handle<SceneObject> target;
  Handle<Animator> StarImgAnim;
  Handle<SceneObject> CoinPrefab;
  Handle<Camera> cam;
  Handle<Canvas> canvas;
  Handle<SceneObject> m_parent;

  // `_intial`: the start in screen coordinates (pixels x, y and depth z).
  void StartCoinMove(Vec3 _intial, std::function<void()> onComplete);
  void start() override;
  Vec3 destination() const { return screenPos3D_; }
  // Flights started and arrived since the scene began (for the inspector and tests).
  int flightsStarted() const { return started_; }
  int flightsArrived() const { return arrived_; }

 private:
  Vec3 targetPos_;
  Vec3 screenPos3D_;
  int started_ = 0, arrived_ = 0;
};

}  // namespace haul
