// Walk flags and the per-slot start routines of a crosswalk.
#include "hazards/cross_walk_base.h"

#include "core/check_rules.h"
#include "hazards/cross_walk_col.h"
#include "hazards/human.h"
#include "platform/animation/animator.h"
#include "platform/store/store.h"

namespace haul {

void CrossWalkBase::checkCrossWalk(const CrossWalkBase& w, CheckContext& ctx) {
  using namespace checks;
  if (firstEntries(ctx, "Humans", w.Humans, kSlotDelays.size(), "pedestrians, one per walk slot"))
    for (size_t i = 0; i < kSlotDelays.size(); ++i) carries<Human>(ctx, "Humans/" + std::to_string(i), w.Humans[i]);
  carries<CrossWalkCol>(ctx, "crossWalkCol", w.crossWalkCol);
  // The arming trigger sits on the road before the crosswalk, placed by the scene.
  if (inScene(ctx)) required(ctx, "crossWalkCol", w.crossWalkCol, "the arming trigger that starts the pedestrians");
}

void CrossWalkBase::start() {
  for (const char* key : keys_) store().setInt(key, 0);
}

void CrossWalkBase::update() {
  SceneObject* col = crossWalkCol.get();
  CrossWalkCol* arming = col ? col->getComponent<CrossWalkCol>() : nullptr;
  if (!arming || !arming->isAct) return;
  // Restarted on every armed frame: each routine fires once after its delay,
  // so "isWalk" is re-asserted every frame and a stopped pedestrian whose
  // flag was cleared walks again.
  for (int slot = 0; slot < 4; ++slot) startRoutine(startSlot(slot));
}

Routine CrossWalkBase::startSlot(int slot) {
  co_await WaitSeconds{kSlotDelays[static_cast<size_t>(slot)]};
  if (static_cast<size_t>(slot) >= Humans.size()) co_return;  // fewer than four pedestrians set up
  SceneObject* person = Humans[static_cast<size_t>(slot)].get();
  if (!person) co_return;
  if (Animator* anim = person->getComponentInChildren<Animator>()) anim->setBool("isWalk", true);
  const Store::Key& key = slotKeys_[static_cast<size_t>(slot)];
  if (store().getInt(key) == 0) {
    if (Human* h = person->getComponent<Human>()) h->isAction = true;
    store().setInt(key, 1);
  }
}

}  // namespace haul
