// Walk flags and the timed slot starts of a crosswalk.
#include "hazards/cross_walk_base.h"

#include <algorithm>
#include <string>

#include "core/check_rules.h"
#include "hazards/cross_walk_col.h"
#include "hazards/human.h"
#include "platform/animation/animator.h"
#include "platform/frame/engine.h"
#include "platform/routine/routine.h"
#include "platform/store/store.h"

namespace haul {

namespace {

// When a timed wait of `seconds` made at routine clock `clock` is over: the
// scheduler's wake time (RoutineScheduler::waitSeconds), less the same small
// tolerance for the float frame times summed into the clock.
double wakeTime(double clock, float seconds) {
  const double s = seconds > 0 ? static_cast<double>(seconds) : 0.0;
  return clock + s - (1e-7 + 1e-6 * s);
}

const std::string kIsWalk = "isWalk";

}  // namespace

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
  // Started again on every armed frame: "isWalk" is re-asserted every frame
  // once the delays are over, and a stopped pedestrian whose flag was
  // cleared walks again.
  armedAt_.push_back(engine().routines().clock());
  if (!runningSlots_) {
    runningSlots_ = true;
    startRoutine(runSlots());
  }
}

Routine CrossWalkBase::runSlots() {
  // Starts made in a frame's updates come due in a later routine pass at
  // the earliest (every delay is longer than a frame's wait for the pass).
  while (!armedAt_.empty()) {
    co_await NextFrame{};
    runDueSlots(engine().routines().clock());
  }
  runningSlots_ = false;
}

void CrossWalkBase::runDueSlots(double now) {
  struct Due {
    double at;          // wake time of the slot's first start due now
    std::size_t start;  // that start's place in armedAt_ (earlier frames first)
    int slot;
  };
  std::array<Due, 4> due{};
  std::size_t count = 0;
  for (int slot = 0; slot < 4; ++slot) {
    const float delay = kSlotDelays[static_cast<std::size_t>(slot)];
    std::size_t& i = next_[static_cast<std::size_t>(slot)];
    if (i >= armedAt_.size() || wakeTime(armedAt_[i], delay) > now) continue;
    due[count++] = {wakeTime(armedAt_[i], delay), i, slot};
    do ++i;
    while (i < armedAt_.size() && wakeTime(armedAt_[i], delay) <= now);
  }
  // The order timed waits would have woken in: by wake time, then by the
  // order they were made (frame, then slot). At most four: sorted in place.
  auto before = [](const Due& a, const Due& b) {
    if (a.at != b.at) return a.at < b.at;
    return a.start != b.start ? a.start < b.start : a.slot < b.slot;
  };
  for (std::size_t k = 1; k < count; ++k)
    for (std::size_t j = k; j > 0 && before(due[j], due[j - 1]); --j) std::swap(due[j], due[j - 1]);
  for (std::size_t k = 0; k < count; ++k) runSlot(due[k].slot);
  // Starts every slot has run are done with.
  const std::size_t done = *std::min_element(next_.begin(), next_.end());
  if (done == 0) return;
  for (std::size_t k = 0; k < done; ++k) armedAt_.pop_front();
  for (std::size_t& i : next_) i -= done;
}

void CrossWalkBase::runSlot(int slot) {
  if (static_cast<size_t>(slot) >= Humans.size()) return;  // fewer than four pedestrians set up
  SceneObject* person = Humans[static_cast<size_t>(slot)].get();
  if (!person) return;
  if (Animator* anim = person->getComponentInChildren<Animator>()) anim->setBool(kIsWalk, true);
  const Store::Key& key = slotKeys_[static_cast<size_t>(slot)];
  if (store().getInt(key) == 0) {
    if (Human* h = person->getComponent<Human>()) h->isAction = true;
    store().setInt(key, 1);
  }
}

}  // namespace haul
