// A money popup: the "+25" that appears where money is paid. The component
// only moves it (a slow rise); whoever pays clones the template with
// spawnMoneyPopup, which also removes it again after its lifetime.
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class MoneyPopup : public Component {
  HAUL_COMPONENT(MoneyPopup)
 public:
  float riseSpeed = 1.5f;  // metres per second, upwards
  void update() override;
};

inline constexpr float kMoneyPopupSeconds = 1.0f;

// A routine that destroys `object` after `seconds` (if it still exists).
Routine destroyAfter(Handle<SceneObject> object, float seconds);

// Clones `popupTemplate` at `position` with no rotation and has `owner`
// destroy the clone after kMoneyPopupSeconds. The routine holds the only
// reference to the clone; when the owner goes first, the clone goes with
// the scene. Returns the clone (nullptr without a template).
SceneObject* spawnMoneyPopup(Component& owner, const SceneObject* popupTemplate, Vec3 position);

}  // namespace haul
