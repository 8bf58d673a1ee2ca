// Flies coins in world space, one step per frame, from a world point to just
// beside a marker, then runs the caller's completion action and removes the
// coin. A flight lasts about 1 / speed seconds.
#pragma once

#include <functional>

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class Camera;

class CoinsManager : public Component {
  HAUL_COMPONENT(CoinsManager)
 public:
  float speed = 0;                 // flight progress per second
  Handle<SceneObject> target;      // its world x, y, z are read as a screen point
  Handle<SceneObject> CoinPrefab;  // the flying coin
  Handle<Camera> cam;              // the main camera when unset

  // Where the destination sits from the marker's screen point: pixels right
  // and up, and further depth in world units.
  static constexpr Vec3 kDestinationOffset{20, 20, 10};

  // Starts one flight from `_intial` (world) and returns at once; the first
  // step is taken now. `onComplete` may be empty. Without a coin template
  // nothing flies and `onComplete` runs at once.
  void StartCoinMove(Vec3 _intial, std::function<void()> onComplete);
  // The destination a flight started now would take.
  Vec3 destination() const;

  void start() override;

 private:
  Routine MoveCoin(Handle<SceneObject> coin, Vec3 _intial, Vec3 end, std::function<void()> onComplete);
};

}  // namespace haul
