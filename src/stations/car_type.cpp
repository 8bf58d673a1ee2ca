// Carriers: the probe that queues them, handing items over at order points
// and delivering them at drop points.
#include "stations/car_type.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/keys.h"
#include "core/path_follower.h"
#include "platform/animation/animator.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/shape.h"
#include "platform/tween/tween_service.h"
#include "stations/order_point.h"
#include "stations/payout.h"

namespace haul {

namespace {

// Runs a carrier through its object's callbacks: update probes ahead for other carriers and
// refreshes the load count, and the trigger callbacks act on what it holds. At an order point the
// item is destroyed and becomes a count on that point; at a drop point it jumps away and the
// jump's completion pays the player. Whatever has to survive a wait or a jump is kept as a handle
// and looked up again, because the object may be gone by then.
bool isCarTag(const SceneObject& o) {
  return std::any_of(tags::CarTier.begin(), tags::CarTier.end(), [&](const char* t) { return o.compareTag(t); });
}

// Tiers 4 and 5 pass as valid, although handOver and deliver act only on tiers 1 to 3.
void checkCarType(const CarType& c, CheckContext& ctx) {
  if (c.carType < 1 || c.carType > 5)
    ctx.problem("carType", "must be a tier from 1 to 5 (it is " + std::to_string(c.carType) + ")");
  if (!c.holdPoint) ctx.problem("holdPoint", "a carrier needs a hold point for its item");
  if (!c.pointCheck) ctx.problem("pointCheck", "a carrier needs a probe point ahead of it");
  if (c.checkDistance < 0) ctx.problem("checkDistance", "the probe radius cannot be negative");
}

// The goal point and money popup of a tier from the scene's game manager.
SceneObject* entry(const std::vector<Handle<SceneObject>>& list, int tier) {
  // Tiers count from 1 and the list from 0, so tier 3 reads list[2]. A tier outside the list gives
  // null, which callers must expect.
  if (tier < 1 || static_cast<size_t>(tier) > list.size()) return nullptr;
  return list[static_cast<size_t>(tier - 1)].get();
}

}  // namespace

HAUL_REGISTER_COMPONENT(CarType)
void CarType::describe(TypeBuilder<CarType>& t) {
  t.field("carType", &CarType::carType)
      .field("holdPoint", &CarType::holdPoint)
      .field("itemHoldingNo", &CarType::itemHoldingNo)
      .field("EmployeeCapacity", &CarType::EmployeeCapacity)
      .field("EmployeeFull", &CarType::EmployeeFull)
      .field("pointCheck", &CarType::pointCheck)
      .field("checkDistance", &CarType::checkDistance)
      .field("whatIsEmployee", &CarType::whatIsEmployee)
      .field("isTouch", &CarType::isTouch)
      .field("isCarTouch", &CarType::isCarTouch)
      .field("isCarTouch2", &CarType::isCarTouch2)
      .field("anim", &CarType::anim)
      .check(&checkCarType);
}

// Replaces any authored anim with the animator found on this object.
void CarType::awake() {
  anim = getComponent<Animator>();
}

// Runs for each carrier that starts; the values are constants, so later carriers ask for the same
// setup again.
void CarType::start() {
  TweenSettings s;
  s.recycle = true;
  s.safeMode = true;
  s.verbose = true;
  tweens().setup(s);
  tweens().setCapacity(5000, 5000);
}

void CarType::update() {
  // Acts on the isTouch of the previous update, since the probe below runs afterwards; the
  // slowdown follows the first hit by one update.
  if (isTouch)
    if (PathFollower* f = getComponent<PathFollower>()) f->setSpeed(kCrawlSpeed);
  if (const SceneObject* probe = pointCheck.get())
    isTouch =
        engine().physics().checkSphere(probe->node().position(), checkDistance, static_cast<uint32_t>(whatIsEmployee));
  else
    isTouch = false;
  const SceneObject* hold = holdPoint.get();
  int held = hold ? hold->node().childCount() : 0;
  itemHoldingNo = held;
  // Overrides an authored capacity, so a single child on the hold point makes a carrier of these
  // tiers full.
  if (carType >= 1 && carType <= 5) EmployeeCapacity = 1;
  EmployeeFull = held >= EmployeeCapacity;
}

SceneObject* CarType::carriedItem() const {
  const SceneObject* hold = holdPoint.get();
  if (!hold) return nullptr;
  for (Node* ch : hold->node().children())
    if (!ch->object().isPendingDestroy()) return &ch->object();
  return nullptr;
}

void CarType::onTriggerEnter(Shape& other) {
  SceneObject& o = other.object();
  if (o.compareTag(tags::OrderPoint) && EmployeeFull)
    handOver(o);
  else if (o.compareTag(tags::SPoint))
    deliver(o);
}

void CarType::onTriggerExit(Shape& other) {
  if (isCarTag(other.object())) isCarTouch = false;
}

void CarType::handOver(SceneObject& orderPoint) {
  OrderPoint* point = orderPoint.getComponent<OrderPoint>();
  // The tier test must come before orders(carType), whose result is dereferenced without a check.
  if (!point || carType < 1 || carType > 3 || point->orderPointType != carType) return;
  // An item already handed over this frame is still a child until the frame
  // ends; it must not count as a second order.
  SceneObject* item = carriedItem();
  if (!item) return;
  ++*point->orders(carType);
  scene().destroy(*item);
}

void CarType::deliver(SceneObject& dropPoint) {
  if (carType < 1 || carType > 3) return;
  GameManager* gm = GameManager::intance.get();
  SceneObject* goal = gm ? entry(gm->GoalPoints, carType) : nullptr;
  SceneObject* item = carriedItem();
  if (!goal || !item) return;
  // Taking the item off the hold point before the jump keeps carriedItem from finding it at a
  // second drop trigger, and lets the next update count the place as free.
  item->node().setParent(&dropPoint.node(), true);
  tweens()
      .jump(*item, goal->node().position(), 0.5f, 1, kDropJumpSeconds)
      .onComplete([carrier = Handle<CarType>(this), it = Handle<SceneObject>(item), tier = carType] {
        finishDelivery(carrier, it, tier);
      });
}

void CarType::finishDelivery(Handle<CarType> carrier, Handle<SceneObject> itemHandle, int tier) {
  SceneObject* item = itemHandle.get();
  if (!item) return;
  Scene& scene = item->scene();
  if (Animator* a = item->getComponentInChildren<Animator>(true)) a->setBool("isTurn", false);
  CarType* self = carrier.get();
  if (self)
    if (SceneObject* hold = self->holdPoint.get())
      if (Animator* a = hold->getComponent<Animator>()) a->setBool("isHoldStart", false);
  scene.destroy(*item);
  GameManager* gm = GameManager::intance.get();
  SceneObject* goal = gm ? entry(gm->GoalPoints, tier) : nullptr;
  // The game manager stands in as payer when the carrier is gone; with neither, the item is still
  // removed but nothing is paid.
  Component* payer = self ? static_cast<Component*>(self) : static_cast<Component*>(gm);
  if (!payer) return;
  // deliver starts jumps only for tiers 1 to 3, so the index stays within 0 to 2: tier 2 reads
  // kDropPay[1] and pays 30.
  payMoney(*payer, kDropPay[tier - 1]);
  if (!goal) return;
  SceneObject* popup = clonePopup(scene, entry(gm->MoneyValues, tier), goal->node().position() + Vec3{0, 0, 2});
  if (popup && self) self->startRoutine(self->removePopup(popup));
}

Routine CarType::removePopup(Handle<SceneObject> popup) {
  co_await WaitSeconds{1};
  if (SceneObject* p = popup.get()) scene().destroy(*p);
}

void CarType::onDestroy() {
  // Covers this object and its direct children. An item being delivered already hangs under the
  // drop point, so its jump goes on and finishDelivery still runs.
  tweens().kill(object());
  for (Node* ch : node().children()) tweens().kill(ch->object());
}

}  // namespace haul
