// The idle-road managers' shared machinery: placing, restoring and queueing
// cars, tap credit and speed, the add-car refresh and the common merge steps.
#include "idle/road_manager.h"

#include <cmath>

#include "core/game_manager.h"
#include "core/keys.h"
#include "core/money_popup.h"
#include "core/path_follower.h"
#include "core/score_manager.h"
#include "core/sound_manager.h"
#include "idle/car_tier.h"
#include "idle/described_fields.h"
#include "platform/animation/animator.h"
#include "platform/input/input.h"
#include "platform/object/scene.h"
#include "platform/store/store.h"
#include "platform/tween/tween_service.h"

namespace haul {

namespace {

// Keeps the road's cars, the stored counts per tier and the shop's money in step. beginRestoration
// copies the stored counts, and restorationStep then places those cars tier by tier, each tier
// starting the next when it is done. addCar raises the stored count at once but leaves the placing
// to purchaseQueue. tapCreditAndHint turns taps into isTouch, which applySpeed reads to set the
// cars' speed. mergeTier rewrites counts and tags, and mergeFinish adds the effects and takes the
// price.
const DescribedType& carTypeType() {
  static const DescribedType t("CarType");
  return t;
}

}  // namespace

// Member pointers map tiers 1 to 5 onto the separately named fields. The reference lets callers
// write through it; tier is not range checked.
int& RoadManager::restoreCount(int tier) {
  static constexpr int RoadManager::*m[] = {&RoadManager::car01Count, &RoadManager::car02Count,
                                            &RoadManager::car03Count, &RoadManager::car04Count,
                                            &RoadManager::car05Count};
  return this->*m[tier - 1];
}
float& RoadManager::restoreElapsed(int tier) {
  static constexpr float RoadManager::*m[] = {&RoadManager::car01Elapsed, &RoadManager::car02Elapsed,
                                              &RoadManager::car03Elapsed, &RoadManager::car04Elapsed,
                                              &RoadManager::car05Elapsed};
  return this->*m[tier - 1];
}
bool& RoadManager::restoring(int tier) {
  static constexpr bool RoadManager::*m[] = {&RoadManager::isCar01, &RoadManager::isCar02, &RoadManager::isCar03,
                                             &RoadManager::isCar04, &RoadManager::isCar05};
  return this->*m[tier - 1];
}

namespace {

template <class H>
void checkArray(const std::vector<H>& v, size_t want, const char* field, const char* what, CheckContext& sink) {
  // A wrong length is reported once and the entries are then left unchecked.
  if (v.size() != want) {
    sink.problem(field, "has " + std::to_string(v.size()) + " entries; the road manager needs " + std::to_string(want) +
                            " (" + what + ")");
    return;
  }
  for (size_t i = 0; i < v.size(); ++i)
    if (!v[i]) sink.problem(std::string(field) + "/" + std::to_string(i), std::string("missing: ") + what);
}

}  // namespace

void RoadManager::validateShared(const RoadManager& m, const Layout& sizes, CheckContext& sink) {
  checkArray(m.Menus, kMenus, "Menus", "add car, merge, income, add road, next map buttons", sink);
  checkArray(m.CarPrefab, kCarTiers, "CarPrefab", "one car template per tier", sink);
  checkArray(m.CarObjs, sizes.carObjs, "CarObjs", "body models of merged cars", sink);
  checkArray(m.Paths, sizes.paths, "Paths", "road paths", sink);
  checkArray(m.Levels, sizes.levels, "Levels", "road sections", sink);
  checkArray(m.MoneyPoints, sizes.moneyPoints, "MoneyPoints", "money gates", sink);
  if (!m.CarsParent) sink.problem("CarsParent", "missing: the parent node of every car");
  for (size_t i = 0; i < m.CarPrefab.size(); ++i)
    if (const SceneObject* t = m.CarPrefab[i].get(); t && t->tag() != carTag(static_cast<int>(i) + 1))
      sink.problem("CarPrefab/" + std::to_string(i), "the tier-" + std::to_string(i + 1) + " template is tagged \"" +
                                                         t->tag() + "\", not \"" + carTag(static_cast<int>(i) + 1) +
                                                         "\"");
  for (size_t i = 0; i < m.CarObjs.size(); ++i)
    if (const SceneObject* t = m.CarObjs[i].get(); t && carTierOfTag(t->tag()) != 0)
      sink.problem("CarObjs/" + std::to_string(i),
                   "a body model must not bear a car tag (it would be counted as a car)");
}

void RoadManager::awake() {
  firstRun_ = store().getInt(keys::FirstTime) == 0;
}

bool RoadManager::ignoreUI() {
  return pointerOverUnmarkedUI(*this);
}

// A negative index or one past the end gives nullptr, just like an empty handle, so callers need a
// single check.
SceneObject* RoadManager::objectAt(const std::vector<Handle<SceneObject>>& v, int i) {
  return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)].get() : nullptr;
}

RoadPath* RoadManager::path(int i) const {
  return i >= 0 && static_cast<size_t>(i) < Paths.size() ? Paths[static_cast<size_t>(i)].get() : nullptr;
}

Button* RoadManager::menu(int i) const {
  return i >= 0 && static_cast<size_t>(i) < Menus.size() ? Menus[static_cast<size_t>(i)].get() : nullptr;
}

void RoadManager::setMenuShown(int i, bool shown) {
  if (Button* b = menu(i)) b->object().setActive(shown);
}

void RoadManager::setOffer(Button* b, Text* price, bool accepts) {
  if (b) b->interactable = accepts;
  if (price) price->color = accepts ? Color::white() : Color{0, 0, 0, 1};
}

void RoadManager::writeLabel(Text* label, const std::string& text) {
  if (label && label->object().activeInHierarchy()) label->text = text;
}

void RoadManager::playShopSound() {
  if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio6, kSoundVolume);
}

int RoadManager::money() const {
  return store().getInt(hot_.Money);
}

void RoadManager::charge(int amount) {
  if (ScoreManager* sm = ScoreManager::intance.get()) sm->decreaseMoney(amount);
  spentInWindow_ += amount;
}

SceneObject* RoadManager::placeCar(int tier, RoadPath* roadPath) {
  const SceneObject* tmpl = objectAt(CarPrefab, tier - 1);
  if (!tmpl) return nullptr;
  SceneObject* parent = CarsParent.get();
  SceneObject& car =
      scene().instantiate(*tmpl, tmpl->node().position(), tmpl->node().rotation(), parent ? &parent->node() : nullptr);
  // Only a car with a follower receives the path; a null path is passed on as it is.
  if (PathFollower* f = car.getComponent<PathFollower>()) f->roadPath = roadPath;
  return &car;
}

std::array<int, 5> RoadManager::countCars() const {
  std::array<int, 5> k{};
  for (int t = 1; t <= kCarTiers; ++t) k[static_cast<size_t>(t - 1)] = scene().countWithTag(carTag(t));
  return k;
}

void RoadManager::beginRestoration() {
  // Restoration counts down these copies, so the store keeps its full numbers while cars are still
  // being placed.
  for (int t = 1; t <= kCarTiers; ++t) restoreCount(t) = store().getInt(carKey(t));
  startRoutine(startRestorationAfterDelay());
}

Routine RoadManager::startRestorationAfterDelay() {
  co_await WaitSeconds{kRestoreStartDelay};
  // restorationStep does nothing until this flag is up, as the other tiers' flags are raised by
  // the handover from the tier below.
  isCar01 = true;
}

// Tier 5 has no successor, so its handover simply ends the restoration.
void RoadManager::handOver(int tier) {
  restoring(tier) = false;
  if (tier < kCarTiers) restoring(tier + 1) = true;
}

void RoadManager::restorationStep() {
  const RestoreTiming& timing = restoreTiming();
  if (isCar01) {
    car01Elapsed += deltaTime();
    if (car01Elapsed >= timing.tier1Period) {
      // The remainder carries over: with a period of 0.5 and 0.6 elapsed, the next round starts at
      // 0.1. A long frame still places one car at most.
      car01Elapsed = std::fmod(car01Elapsed, timing.tier1Period);
      if (car01Count < 1) {
        handOver(1);
      } else {
        placeCar(1, restorePath(1));
        --car01Count;
        // Handing over together with the last car spares the next tier an idle period.
        if (car01Count < 1) handOver(1);
      }
    }
  }
  // This runs after tier 1 and in rising order, so empty tiers are passed within one frame: if
  // tiers 2 to 4 have no cars, tier 5 can start in the frame tier 1 ends.
  for (int t = 2; t <= kCarTiers; ++t) {
    if (!restoring(t)) continue;
    if (restoreCount(t) < 1)
      handOver(t);
    else
      startRoutine(restoreTier(t));
  }
}

// restorationStep starts one of these each frame while the tier is under way. Each waits, adds a
// single frame's time to the tier's shared timer and ends, so together they advance the timer like
// a per-frame update delayed by the wait.
Routine RoadManager::restoreTier(int tier) {
  // The reference is used again after the wait, so restoreTiming() must return an object that
  // outlives the suspension.
  const RestoreTiming& timing = restoreTiming();
  auto i = static_cast<size_t>(tier - 1);
  co_await WaitSeconds{timing.wait[i]};
  float& timer = restoreElapsed(tier);
  timer += deltaTime();
  if (timer < timing.period[i]) co_return;
  timer = std::fmod(timer, timing.period[i]);
  int& count = restoreCount(tier);
  // Routines started earlier may still resume after the last car was placed; without this test
  // they would place extra cars and push the count below zero.
  if (count > 0) {
    placeCar(tier, restorePath(tier));
    --count;
  }
  if (count >= 1) co_return;
  handOver(tier);
}

void RoadManager::purchaseQueue(bool gateHolds) {
  // The timer stands still while the gate is held, so blocked time does not count towards the next
  // car.
  if (gateHolds) return;
  elapsed2 += deltaTime();
  if (elapsed2 < kQueuePeriod) return;
  // The timer also runs with an empty queue, so a bought car may appear at once or up to one
  // period later.
  elapsed2 = std::fmod(elapsed2, kQueuePeriod);
  if (AddCarCount > 0) {
    // The path is the one current at placing, not at purchase.
    placeCar(1, path(currentPath));
    --AddCarCount;
  }
}

// Each tap adds a credit and each 0.25 s takes one away, so steady tapping keeps isTouch true and
// it fades soon after the taps stop.
void RoadManager::tapCreditAndHint() {
  elapsed += deltaTime();
  if (elapsed >= kTapPeriod) {
    elapsed = std::fmod(elapsed, kTapPeriod);
    --touchCounts;
  }
  // Read before this frame's touch is counted, so a new tap takes effect on the next call.
  isTouch = touchCounts >= 1;
  // Without this floor, idle time would build up a debt that new taps had to pay off first.
  if (touchCounts < 0) touchCounts = 0;
  if (input().touchCount() >= 1 && input().touchBegan()) ++touchCounts;
  setActive(ClickHand.get(), store().getInt(hot_.ClickHand) == 0);
}

void RoadManager::applySpeed(float fast, float slow, const char* carTypeBusyField, bool setAnimation) {
  bool sped = isTouch && !ignoreUI();
  if (ScoreManager* sm = ScoreManager::intance.get()) sm->speed = sped ? 2 : 1;
  // A stored 1 makes tapCreditAndHint hide the tap hint from then on.
  if (sped) store().setInt(hot_.ClickHand, 1);
  static const DescribedField touchField(carTypeType(), "isTouch");
  static const DescribedField carTouchField(carTypeType(), "isCarTouch");
  // Any name other than "isTouch" selects isCarTouch. Both fields are static, so their addresses
  // can serve as cache keys below.
  const DescribedField& busy = std::string_view(carTypeBusyField) == "isTouch" ? touchField : carTouchField;
  size_t n = 0;
  for (int t = 1; t <= kCarTiers; ++t)
    for (SceneObject* car : scene().findWithTag(carTag(t))) {
      if (n == speedTargets_.size()) speedTargets_.emplace_back();
      SpeedTarget& e = speedTargets_[n++];
      // Entries are matched by position in the tag search. When a merge or a new car shifts the
      // order, the entry holds another car and its components are looked up again.
      if (e.car.get() != car || !e.follower || (setAnimation && !e.anim)) {
        e.car = car;
        e.follower = car->getComponent<PathFollower>();
        e.anim = car->getComponentInChildren<Animator>();
        e.carType = carTypeType().on(*car);
        e.busyField = nullptr;
      }
      // The flag's address belongs to one field of one component, so it is taken again when either
      // changes.
      if (e.busyField != &busy) {
        e.busyField = &busy;
        e.busy = busy.boolIn(e.carType.get());
      }
      // A CarType gone since its flag was taken reads as not busy, as its
      // empty handle always has.
      if (e.busy && e.carType.get() && *e.busy) continue;
      if (PathFollower* f = e.follower.get()) f->setSpeed(sped ? fast : slow);
      if (setAnimation)
        if (Animator* a = e.anim.get()) a->speed = sped ? 1.2f : 1.0f;
    }
  // Drops entries beyond the cars found this time.
  speedTargets_.resize(n);
}

void RoadManager::refreshAddCar(int cap) {
  Button* b = menu(AddCarMenu);
  Text* price = CurrentAddV.get();
  // addCar charges this value, so a refresh must have run before a purchase.
  CurrentAddValue = store().getInt(hot_.addCar);
  if (CarCount < cap) {
    setActive(AddMax.get(), false);
    if (price) price->object().setActive(true);
    // Money equal to the price is enough.
    setOffer(b, price, money() >= CurrentAddValue);
  } else {
    setActive(AddMax.get(), true);
    if (price) price->object().setActive(false);
    setOffer(b, price, false);
  }
}

// The stored count rises before the car is on the road, so a purchase still in the queue comes
// back after a reload.
void RoadManager::addCar() {
  ++AddCarCount;
  store().setInt(carKey(1), store().getInt(carKey(1)) + 1);
  store().setInt(hot_.addCar, store().getInt(hot_.addCar) + 20);
  // Charges the price read at the last refresh, not the one just raised: at 100 the player pays
  // 100 and the store then holds 120.
  charge(CurrentAddValue);
  playShopSound();
}

// Works for tiers 1 to 4, since it uses the tag and key of tier + 1. With fewer than three cars it
// returns nullptr and changes nothing.
SceneObject* RoadManager::mergeTier(int tier, bool destroyLastChild, const SceneObject* bodyTemplate) {
  // Copy: the tag search's list is scratch space.
  std::vector<SceneObject*> cars = scene().findWithTag(carTag(tier));
  if (cars.size() < 3) return nullptr;
  // Three cars become one: the stored count loses exactly those three, so
  // cars of the tier that stay on the road come back after a reload.
  int left = store().getInt(carKey(tier)) - 3;
  // A stored 5 becomes 2; a stored 2 becomes 0 rather than negative.
  store().setInt(carKey(tier), left > 0 ? left : 0);
  store().setInt(carKey(tier + 1), store().getInt(carKey(tier + 1)) + 1);
  SceneObject& c0 = *cars[0];
  const auto& kids = c0.node().children();
  // Removes one child of the surviving car, first or last as the caller says, before the new body
  // is added.
  if (!kids.empty()) scene().destroy((destroyLastChild ? kids.back() : kids.front())->object());
  scene().destroy(*cars[2]);
  scene().destroy(*cars[1]);
  // The tag is the tier, so from here on the tag searches count this car in the next tier.
  c0.setTag(carTag(tier + 1));
  if (bodyTemplate) {
    SceneObject& body = scene().instantiate(*bodyTemplate, c0.node().position(), Quat::identity(), &c0.node());
    // Aligns the body with the car it hangs under, whatever way the car is facing.
    body.node().setLocalRotation(Quat::identity());
    // The body must move with its parent car; a follower of its own would steer it separately.
    if (PathFollower* f = body.getComponent<PathFollower>()) scene().destroy(*f);
  }
  return &c0;
}

void RoadManager::mergeFinish(SceneObject& merged) {
  if (GameManager* gm = GameManager::intance.get())
    if (const SceneObject* smoke = gm->hitSmoke.get()) {
      // The smoke goes once it has played, so merges leave nothing behind.
      SceneObject& puff = scene().instantiate(*smoke, merged.node().position(), Quat::identity());
      startRoutine(destroyAfter(Handle<SceneObject>(&puff), kSmokeSeconds));
    }
  // The callback holds a handle, not a reference, because the car may be destroyed before the
  // tween ends.
  Handle<SceneObject> car(&merged);
  tweens().scale(merged, {1.5f, 1.5f, 1.5f}, 0.2f).setEase(Ease::OutBounce).onComplete([car] {
    if (SceneObject* c = car.get()) c->node().setLocalScale(Vec3::one());
  });
  // Nothing here sets CurrentMergeValue, so it must already hold this merge's price.
  charge(CurrentMergeValue);
}

}  // namespace haul
