// Production stations: the production timer, the stacking patterns and the
// pick-up by a passing carrier.
#include "stations/collector_income.h"

#include <algorithm>
#include <cmath>

#include "core/keys.h"
#include "platform/animation/animator.h"
#include "platform/object/scene.h"
#include "platform/physics/shape.h"
#include "platform/store/store.h"
#include "platform/tween/tween_service.h"
#include "stations/car_type.h"

namespace haul {

namespace {

// Carriers the stations serve: tiers 1 to 3 by tag.
bool servedTag(const SceneObject& o) {
  return o.compareTag(tags::CarTier[0]) || o.compareTag(tags::CarTier[1]) || o.compareTag(tags::CarTier[2]);
}

void checkCollectorIncome(const CollectorIncome& c, CheckContext& ctx) {
  if (c.collectorType < 1 || c.collectorType > 3) {
    ctx.problem("collectorType", "must be 1, 2 or 3 (it is " + std::to_string(c.collectorType) + ")");
  } else if (c.Order.size() < static_cast<size_t>(c.collectorType)) {
    ctx.problem("Order", "a type-" + std::to_string(c.collectorType) + " station needs at least " +
                             std::to_string(c.collectorType) + " item templates (it has " +
                             std::to_string(c.Order.size()) + ")");
  } else if (!c.Order[static_cast<size_t>(c.collectorType - 1)]) {
    ctx.problem("Order/" + std::to_string(c.collectorType - 1), "the item template of this station is missing");
  }
  if (!c.itemStandTransform) ctx.problem("itemStandTransform", "a station needs a stand for its items");
  if (c.collectorCapasity < 0) ctx.problem("collectorCapasity", "the stand's capacity cannot be negative");
  if (c.hangerHoldingNo < 0) ctx.problem("hangerHoldingNo", "a count of items cannot be negative");
}

}  // namespace

HAUL_REGISTER_COMPONENT(CollectorIncome)
void CollectorIncome::describe(TypeBuilder<CollectorIncome>& t) {
  t.field("itemStandTransform", &CollectorIncome::itemStandTransform)
      .field("DressPosTransform", &CollectorIncome::DressPosTransform)
      .field("ChangePointTransform", &CollectorIncome::ChangePointTransform)
      .field("Order", &CollectorIncome::Order)
      .field("itemHoldingNo", &CollectorIncome::itemHoldingNo)
      .field("hangerHoldingNo", &CollectorIncome::hangerHoldingNo)
      .field("collectorCapasity", &CollectorIncome::collectorCapasity)
      .field("collectorType", &CollectorIncome::collectorType)
      .field("isFull", &CollectorIncome::isFull)
      .field("elapsed", &CollectorIncome::elapsed)
      .field("elapsed2", &CollectorIncome::elapsed2)
      .field("elapsed3", &CollectorIncome::elapsed3)
      .check(&checkCollectorIncome);
}

bool CollectorIncome::slotPosition(int type, int level, int n, Vec3& out) {
  if (n < 1) return false;
  auto column = static_cast<float>((n - 1) / 2);  // pairs of slots, one pair after another
  auto inPair = static_cast<float>((n - 1) % 2);
  switch (type) {
    case 1:  // columns of two along -z, 0.5 apart along -x
      out = {-0.5f * column, 0, -0.5f - 0.5f * inPair};
      return true;
    case 2:  // rows of two along -x, 0.5 apart along +z
      out = {-0.75f - 0.75f * inPair, 0, 0.5f * column};
      return true;
    case 3:
      if (level == 1) {  // one tower, 0.25 per item
        out = {0, 0.25f * static_cast<float>(n), 0};
        return true;
      }
      // Level 2's columns 0.75 apart; other levels stack the same way.
      out = {-0.75f * column, 0, -0.5f - 0.5f * inPair};
      return true;
    default:
      return false;
  }
}

float* CollectorIncome::timer() {
  switch (collectorType) {
    case 1:
      return &elapsed;
    case 2:
      return &elapsed2;
    case 3:
      return &elapsed3;
    default:
      return nullptr;
  }
}

void CollectorIncome::update() {
  isFull = collectorCapasity < itemHoldingNo;
  if (hangerHoldingNo >= collectorCapasity) return;  // full: production and its timer pause
  float* t = timer();
  if (!t) return;
  // A station whose interval was never stored (a store that skipped the
  // road manager's first run) makes nothing rather than an item per frame.
  float interval = store().getFloat(keys::Checkout[static_cast<size_t>(collectorType - 1)]);
  if (!(interval > 0)) return;
  *t += deltaTime();
  if (*t < interval) return;
  *t = std::fmod(*t, interval);
  SceneObject* stand = itemStandTransform.get();
  size_t slot = static_cast<size_t>(collectorType - 1);
  SceneObject* tmpl = slot < Order.size() ? Order[slot].get() : nullptr;
  if (!stand || !tmpl) return;
  SceneObject& item = scene().instantiate(*tmpl, stand->node().position(), Quat{});
  AddItem(item.node());
}

void CollectorIncome::AddItem(Node& item) {
  if (hangerHoldingNo >= collectorCapasity) return;
  SceneObject* stand = itemStandTransform.get();
  if (!stand) return;
  Vec3 at;
  if (!slotPosition(collectorType, store().getInt(keys::Level), hangerHoldingNo + 1, at)) return;
  ++hangerHoldingNo;
  item.setParent(&stand->node(), true);
  item.setLocalPosition(at);
  item.setLocalRotation(Quat{});
}

void CollectorIncome::onTriggerEnter(Shape& other) {
  SceneObject& car = other.object();
  if (!servedTag(car)) return;
  CarType* carrier = car.getComponent<CarType>();
  SceneObject* stand = itemStandTransform.get();
  if (!carrier || carrier->EmployeeFull || !stand || stand->node().childCount() < 1) return;
  SceneObject* hold = carrier->holdPoint.get();
  // EmployeeFull is a frame old: an item taken this frame (a second shape of
  // the car, a neighbouring station) already fills the hold point.
  if (!hold || hold->node().childCount() >= std::max(1, carrier->EmployeeCapacity)) return;
  SceneObject& item = stand->node().child(stand->node().childCount() - 1)->object();
  hangerHoldingNo = std::max(0, hangerHoldingNo - 1);
  item.node().setParent(&hold->node(), true);
  float up = 0.5f * static_cast<float>(carrier->itemHoldingNo);
  tweens()
      .jump(item, hold->node().position() + Vec3{0, up, 0.5f}, 0.5f, 1, kPickJumpSeconds)
      .onComplete([it = Handle<SceneObject>(&item), who = Handle<CarType>(carrier)] {
        SceneObject* i = it.get();
        CarType* c = who.get();
        if (!i || !c) return;
        i->node().setLocalPosition({0, 0.5f * static_cast<float>(c->itemHoldingNo), 0});
        i->node().setLocalRotation(Quat{});
        Node& carNode = c->node();
        if (carNode.childCount() > 0)
          if (Animator* a = carNode.child(0)->object().getComponent<Animator>()) a->setBool("isHoldStart", true);
        if (Animator* a = i->getComponentInChildren<Animator>(true)) a->setBool("isTurn", true);
      });
}

}  // namespace haul
