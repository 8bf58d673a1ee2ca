// What both crosswalk kinds share: four pedestrians started one after
// another once the crosswalk's arming trigger has been entered, each slot
// guarded by a persistent walk flag. The kinds differ only in their keys.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <vector>

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"
#include "platform/store/store.h"

namespace haul {

class CrossWalkBase : public Component {
 public:
  using Keys = std::array<const char*, 4>;
  // Start delay of slots 1..4 (Humans entries 0..3) after arming.
  static constexpr std::array<float, 4> kSlotDelays = {1.0f, 1.2f, 1.6f, 1.8f};

  std::vector<Handle<SceneObject>> Humans;  // slot order; entries 0..3 are used
  Handle<SceneObject> crossWalkCol;         // carries the arming CrossWalkCol
  float moveX = 0;                          // authoring value only
  Vec3 goalPosition;                        // authoring value only

  const Keys& keys() const { return keys_; }
  // The load-time rule of both kinds: four pedestrians and the arming trigger.
  static void checkCrossWalk(const CrossWalkBase& w, CheckContext& ctx);

  // First frame: every walk flag of this kind back to 0.
  void start() override;
  // While armed: every frame starts the four slots again, each due its delay
  // later (see runSlots).
  void update() override;

  // Slot starts made and not yet run by every slot (for tests and watches).
  std::size_t pendingStarts() const { return armedAt_.size(); }

 protected:
  explicit CrossWalkBase(const Keys& keys)
      : keys_(keys), slotKeys_{Store::Key(keys[0]), Store::Key(keys[1]), Store::Key(keys[2]), Store::Key(keys[3])} {}

  template <class T>
  static void describeCrossWalk(TypeBuilder<T>& t) {
    t.field("Humans", &T::Humans)
        .field("crossWalkCol", &T::crossWalkCol)
        .field("moveX", &T::moveX)
        .field("goalPosition", &T::goalPosition)
        .check([](const T& w, CheckContext& ctx) { checkCrossWalk(w, ctx); });
  }

 private:
  // Each armed frame starts all four slots, and a slot runs once its delay
  // after such a start is over. Rather than a timed routine per slot and
  // frame (four a frame, about 400 waiting at once), the clock of every armed
  // frame is queued and one routine looks at the queue in each routine pass:
  // a slot runs in the pass a timed wait of its delay would have woken in
  // (by the same wake time), the slots of a pass in the order such waits
  // would have woken in, after the pass's timed routines. Several starts of
  // one slot due in one pass run it once: the later runs would find its flag
  // set and its pedestrian walking already.
  Routine runSlots();
  void runDueSlots(double now);
  void runSlot(int slot);
  Keys keys_;
  // The same keys, found once in the store: an armed crosswalk reads a
  // slot's flag on every frame (see Store::Key).
  std::array<Store::Key, 4> slotKeys_;
  std::deque<double> armedAt_;         // routine clock of each armed frame not yet run by every slot
  std::array<std::size_t, 4> next_{};  // per slot: the first entry of armedAt_ it has not run
  bool runningSlots_ = false;          // runSlots is waiting for the next routine pass
};

}  // namespace haul
