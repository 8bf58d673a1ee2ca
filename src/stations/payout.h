// Money that the supply chain pays: through the scene's money manager so the
// counter follows, or straight into the stored balance in a scene without one.
#pragma once

#include "platform/math/math.h"

namespace haul {

class Component;
class SceneObject;
class Scene;

void payMoney(Component& from, int amount);

// Clones a money popup template at `at` (no rotation); nullptr when the
// template is missing. The caller removes it after a second.
SceneObject* clonePopup(Scene& scene, SceneObject* popupTemplate, const Vec3& at);

}  // namespace haul
