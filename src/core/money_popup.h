// A money value shown where money is paid: it floats up from where it was
// cloned and removes its own object `lifetime` seconds after its first frame.
//
// The component that clones a popup removes it after one second; the popup's
// own removal is the backstop for a payer destroyed within that second (a
// merged car, a customer at the end of its road), so no popup stays behind.
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class MoneyPopup : public Component {
  HAUL_COMPONENT(MoneyPopup)
 public:
  float lifetime = 1;   // seconds on screen
  float riseSpeed = 1;  // units per second upwards

  void start() override;
  void update() override;

 private:
  float age_ = 0;
};

inline constexpr float kMoneyPopupSeconds = 1.0f;

// A routine that destroys `object` after `seconds` (if it still exists).
Routine destroyAfter(Handle<SceneObject> object, float seconds);

// Clones `popupTemplate` at `position` with no rotation and has `owner`
// destroy the clone after kMoneyPopupSeconds; the routine holds the only
// reference to it. Returns the clone (nullptr without a template).
SceneObject* spawnMoneyPopup(Component& owner, const SceneObject* popupTemplate, Vec3 position);

}  // namespace haul
