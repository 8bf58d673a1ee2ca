// Customers: walking, queueing, waiting, being served or giving up, paying.
#include "stations/customer.h"

#include <cmath>
#include <cstring>

#include "core/game_manager.h"
#include "core/keys.h"
#include "core/path_follower.h"
#include "effects/color_lerp.h"
#include "platform/animation/animator.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/shape.h"
#include "platform/store/store.h"
#include "stations/order_point.h"
#include "stations/payout.h"

namespace haul {

namespace {

// Steers a customer by two flags: update sets isTouch from a probe for someone ahead, and the
// order point's trigger callbacks set isWait; walk turns the outcome into speed and animation.
// Inside the point, waitInside counts seconds and gives the customer an item once an order is
// pending. Being served and waiting too long both set CustomerFull, which sends the customer on.
// On exit, leave pays for pending orders and moves a stored limit up or down by whether the
// customer was served.
SceneObject* entry(const std::vector<Handle<SceneObject>>& list, int tier) {
  if (tier < 1 || static_cast<size_t>(tier) > list.size()) return nullptr;
  return list[static_cast<size_t>(tier - 1)].get();
}

void checkCustomer(const Customer& c, CheckContext& ctx) {
  if (!c.holdPoint) ctx.problem("holdPoint", "a customer needs a hold point for the item it receives");
  if (!c.pointCheck) ctx.problem("pointCheck", "a customer needs a queue probe point ahead of it");
  if (c.CustomerCapacity < 1) ctx.problem("CustomerCapacity", "a customer needs at least 1 item (0 never waits)");
  // The size is tested first because the loop reads entries 0 to 2 directly.
  if (c.MoneyValue.size() < 3)
    ctx.problem("MoneyValue",
                "needs the money popups of tiers 1, 2 and 3 (it has " + std::to_string(c.MoneyValue.size()) + ")");
  else
    for (size_t i = 0; i < 3; ++i)
      if (!c.MoneyValue[i]) ctx.problem("MoneyValue/" + std::to_string(i), "the money popup is missing");
}

// The first live component of type T on the customer's object: kept in `h`
// while it lives (components are only ever added after it, so none can come
// before it), searched for again once it is gone.
template <class T>
T* kept(const Component& self, Handle<T>& h) {
  T* t = h.get();
  if (!t || t->isPendingDestroy()) {
    t = self.getComponent<T>();
    h = t;
  }
  return t;
}

}  // namespace

HAUL_REGISTER_COMPONENT(Customer)
void Customer::describe(TypeBuilder<Customer>& t) {
  t.field("holdPoint", &Customer::holdPoint)
      .field("CustomerCapacity", &Customer::CustomerCapacity)
      .field("CustomerFull", &Customer::CustomerFull)
      .field("CustomerFullCount", &Customer::CustomerFullCount)
      .field("CustomerRequest", &Customer::CustomerRequest)
      .field("CustomerWaitCount", &Customer::CustomerWaitCount)
      .field("elapsed", &Customer::elapsed)
      .field("MoneyValue", &Customer::MoneyValue)
      .field("pointCheck", &Customer::pointCheck)
      .field("checkDistance", &Customer::checkDistance)
      .field("whatIsCustomer", &Customer::whatIsCustomer)
      .field("isTouch", &Customer::isTouch)
      .field("isWait", &Customer::isWait)
      .field("itemHoldingNo", &Customer::itemHoldingNo)
      .field("Orders", &Customer::Orders)
      .field("CustomerOrder", &Customer::CustomerOrder)
      .field("CustomerRequestStop", &Customer::CustomerRequestStop)
      .check(&checkCustomer);
}

void Customer::start() {
  isTouch = false;
  CustomerOrder = 1;
}

PathFollower* Customer::follower() {
  return kept(*this, follower_);
}
Animator* Customer::animator() {
  return kept(*this, animator_);
}
ColorLerp* Customer::colorLerp() {
  return kept(*this, colorLerp_);
}

// onTriggerStay keeps arriving with the same shape, so the last shape and its order point are
// remembered. The memory counts only while the point lives and sits on the trigger's object; a
// null result is looked up again each time.
OrderPoint* Customer::orderPointOf(Shape& trigger) {
  OrderPoint* p = point_.get();
  if (pointShape_.get() == &trigger && p && !p->isPendingDestroy() && &p->object() == &trigger.object()) return p;
  p = trigger.object().getComponent<OrderPoint>();
  pointShape_ = &trigger;
  point_ = p;
  return p;
}

// A repeated gait returns early, so callers may ask as often as they like, and a speed set
// elsewhere stays until the gait changes.
void Customer::walk(bool on) {
  Gait g = on ? Gait::Walking : Gait::Standing;
  if (g == gait_) return;
  gait_ = g;
  if (PathFollower* f = follower()) f->setSpeed(on ? kWalkSpeed : 0);
  if (Animator* a = animator()) a->setBool("isWalk", on);
}

void Customer::fixedUpdate() {
  // Lets queueProbe tell whether a repeated hit came in a later physics step than the first.
  ++fixedSteps_;
}

namespace {

template <class T>
bool sameBits(const T& a, const T& b) {
  // Compares bytes, not values: 0 and -0 count as different, which merely costs a fresh query.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

// Decides without a physics query whether the remembered shape must still be in the probe. False
// does not mean the way is free, only that physics has to be asked again.
bool Customer::probeStillMeets(Vec3 centre, float radius, uint32_t mask) const {
  // Cheapest first: a walking customer's centre has moved.
  const ProbeMemo& m = memo_;
  if (!sameBits(centre, m.centre) || !sameBits(radius, m.radius) || mask != m.mask) return false;
  if (SceneObject::layerChanges() != m.layers) return false;
  const Shape* s = m.shape.get();
  if (!s || !s->inPhysicsWorld()) return false;
  // Moving a parent moves the shape too, so the whole chain is checked. With a memo stamped 40, a
  // node or ancestor changed at 41 ends its validity.
  for (const Node* n = &s->node(); n; n = n->parent())
    if (n->changeStamp() > m.stamp) return false;
  return sameBits(s->centre, m.shapeCentre) && s->geometry(Vec3::one()) == m.geometry;
}

bool Customer::queueProbe(Vec3 centre) {
  const float radius = checkDistance;
  const auto mask = static_cast<uint32_t>(whatIsCustomer);
  const bool holds = probeStillMeets(centre, radius, mask);
  // A confirmed memo skips the query. A hit first seen in step 7 fills the memo, another update in
  // step 7 queries without confirming, an update in step 8 confirms, and the updates after that
  // return here.
  if (holds && memo_.confirmed) return true;
  // Shared scratch: the shapes are read before the next query.
  static std::vector<Shape*> found;
  engine().physics().overlapSphere(centre, radius, mask, found);
  if (found.empty()) {
    // A miss is not remembered: without a shape probeStillMeets fails, so the next update queries
    // again and notices a newcomer.
    memo_.shape = nullptr;
    return false;
  }
  Shape& s = *found.front();
  if (holds && &s == memo_.shape.get()) {
    if (fixedSteps_ != memo_.steps) memo_.confirmed = true;
    return true;
  }
  // Stamp and layer counter are taken now, so later changes show up against them. The new memo
  // starts unconfirmed.
  memo_ = {&s,
           centre,
           radius,
           mask,
           Node::lastChangeStamp(),
           SceneObject::layerChanges(),
           s.geometry(Vec3::one()),
           s.centre,
           fixedSteps_,
           false};
  return true;
}

void Customer::update() {
  const SceneObject* hold = holdPoint.get();
  if (hold && hold->node().childCount() >= CustomerCapacity) CustomerFull = true;
  if (const SceneObject* probe = pointCheck.get())
    isTouch = queueProbe(probe->node().position());
  else
    isTouch = false;
  // Someone ahead outranks the rest. With nobody ahead but isWait set, no gait is chosen here and
  // waitInside decides.
  if (isTouch)
    walk(false);  // queueing behind the customer ahead
  else if (!isWait)
    walk(true);
  if (CustomerFull) isWait = false;
  if (CustomerWaitCount >= kHeatSeconds)
    if (ColorLerp* c = colorLerp()) c->isHeat = true;
  // Giving up sets the same flag as being served but leaves CustomerFullCount at 0, which is how
  // leave tells them apart.
  if (CustomerWaitCount >= kGiveUpSeconds) CustomerFull = true;
}

void Customer::onTriggerEnter(Shape& other) {
  SceneObject& o = other.object();
  if (o.compareTag(tags::CustomerEnd)) {
    scene().destroy(object());
    return;
  }
  if (o.compareTag(tags::OrderPoint))
    if (OrderPoint* p = o.getComponent<OrderPoint>()) waitInside(*p);
}

void Customer::onTriggerStay(Shape& other) {
  if (other.object().compareTag(tags::OrderPoint))
    if (OrderPoint* p = orderPointOf(other)) waitInside(*p);
}

void Customer::waitInside(OrderPoint& point) {
  isWait = true;
  if (CustomerFull) {
    walk(true);
  } else {
    walk(false);
    elapsed += deltaTime();
    if (elapsed >= 1) {
      // Keeps the fraction for the next second: 0.98 plus a step of 0.04 gives 1.02, which counts
      // one second and carries 0.02.
      elapsed = std::fmod(elapsed, 1.0f);
      ++CustomerWaitCount;
    }
  }
  GameManager* gm = GameManager::intance.get();
  for (int k = 1; k <= 3; ++k) {
    if (point.pending(k) <= 0) continue;
    CustomerFull = true;
    // Only the first pending tier gives an item, as later ones find the count at 1. The order
    // stays pending here; leave takes it off.
    if (CustomerFullCount != 0) continue;
    SceneObject* item = gm ? entry(gm->Orders, k) : nullptr;
    SceneObject* hold = holdPoint.get();
    if (item && hold) scene().instantiate(*item, hold->node().position(), Quat{}, &hold->node());
    CustomerFullCount = 1;
  }
}

void Customer::onTriggerExit(Shape& other) {
  SceneObject& o = other.object();
  if (o.compareTag(tags::OrderPoint))
    if (OrderPoint* p = o.getComponent<OrderPoint>()) leave(*p);
}

void Customer::leave(OrderPoint& point) {
  for (int k = 1; k <= 3; ++k) {
    int* pending = point.orders(k);
    // Takes one order from each tier that has some: counts of 2, 0 and 1 become 1, 0 and 0, paying
    // kPay[0] and kPay[2].
    if (*pending <= 0) continue;
    payMoney(*this, kPay[k - 1]);
    --*pending;
    if (SceneObject* popup = clonePopup(scene(), entry(MoneyValue, k), point.node().position()))
      startRoutine(removePopup(popup));
  }
  if (CustomerRequest < 1 || CustomerRequest > 3) return;
  const char* key = keys::CustomerCapacity[static_cast<size_t>(CustomerRequest - 1)];
  int limit = store().getInt(key);
  // A served customer raises the limit by one up to kMaxLimit; an unserved one lowers it by one
  // down to kMinLimit, with smoke if there is a template.
  if (CustomerFullCount != 0) {
    if (limit <= kMaxLimit - 1) store().setInt(key, limit + 1);
    return;
  }
  GameManager* gm = GameManager::intance.get();
  if (SceneObject* smoke = gm ? gm->hitSmoke.get() : nullptr)
    scene().instantiate(*smoke, node().position() + Vec3{0, 3, 0}, Quat{});
  if (limit > kMinLimit) store().setInt(key, limit - 1);
}

Routine Customer::removePopup(Handle<SceneObject> popup) {
  co_await WaitSeconds{1};
  // The popup may already be gone after the wait, so its handle is resolved again.
  if (SceneObject* p = popup.get()) scene().destroy(*p);
}

}  // namespace haul
