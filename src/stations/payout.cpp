// Paying out and showing what was paid.
#include "stations/payout.h"

#include "core/keys.h"
#include "core/score_manager.h"
#include "platform/object/scene.h"
#include "platform/store/store.h"

namespace haul {

// Adds an amount to the balance, through the live score manager or else by reading and rewriting
// the stored value, and places popup clones in the scene.
void payMoney(Component& from, int amount) {
  if (ScoreManager* sm = ScoreManager::intance.get())
    sm->inreaseMoney(amount);
  else
    from.store().setInt(keys::Money, from.store().getInt(keys::Money) + amount);
}

SceneObject* clonePopup(Scene& scene, SceneObject* popupTemplate, const Vec3& at) {
  if (!popupTemplate) return nullptr;
  return &scene.instantiate(*popupTemplate, at, Quat{});
}

}  // namespace haul
