// A customer of the idle road: walks its road to an order point, queues
// behind the customer ahead, waits inside the point until an order of the
// point's tier is pending, takes the item and walks on; leaving the point it
// pays for the pending order and makes its type's customer limit rise (served)
// or fall with a puff of smoke (gave up after 15 s). Removed at the road's end.
#pragma once

#include <vector>

#include "platform/object/component_type.h"
#include "platform/physics/shape.h"
#include "platform/routine/routine.h"

namespace haul {

class Animator;
class ColorLerp;
class OrderPoint;
class PathFollower;

class Customer : public Component {
  HAUL_COMPONENT(Customer)
 public:
  Handle<SceneObject> holdPoint;                // where the received item is attached
  int CustomerCapacity = 1;                     // items needed (at least 1)
  bool CustomerFull = false;                    // served or given up: walks on
  int CustomerFullCount = 0;                    // 1 once an item was received
  int CustomerRequest = 0;                      // order type 1..3, set at spawn
  int CustomerWaitCount = 0;                    // whole seconds waited inside order points
  float elapsed = 0;                            // the part of a second waited
  std::vector<Handle<SceneObject>> MoneyValue;  // popup templates of tiers 1..3
  Handle<SceneObject> pointCheck;               // queue probe just ahead
  float checkDistance = 0.4f;
  int whatIsCustomer = 0;  // layer mask of other customers
  bool isTouch = false;    // a customer inside the probe (asked every frame)
  bool isWait = false;     // inside an order point and not yet full
  // Carried as authored; nothing depends on them.
  int itemHoldingNo = 0;
  std::vector<Handle<SceneObject>> Orders;
  int CustomerOrder = 0;
  bool CustomerRequestStop = false;

  static constexpr float kWalkSpeed = 3;
  static constexpr int kHeatSeconds = 10;    // waited this long: impatience colouring
  static constexpr int kGiveUpSeconds = 15;  // waited this long: walks on unserved
  static constexpr int kMinLimit = 1, kMaxLimit = 7;
  static constexpr int kPay[3] = {10, 30, 90};

  void start() override;
  void fixedUpdate() override;
  void update() override;
  void onTriggerEnter(Shape& other) override;
  void onTriggerStay(Shape& other) override;
  void onTriggerExit(Shape& other) override;

 private:
  // Walking (path speed 3, "isWalk") or standing (speed 0). Applied only
  // when it changes: nothing else sets a customer's speed or "isWalk" once
  // it is on its road, and this runs every frame and physics step.
  void walk(bool on);
  enum class Gait { Unset, Walking, Standing };
  Gait gait_ = Gait::Unset;
  // The order point behind a trigger shape: the stay report comes every
  // physics step while the customer waits, so the point of the last shape
  // asked about is kept (looked up again for another shape or once it is gone).
  OrderPoint* orderPointOf(Shape& trigger);
  Handle<Shape> pointShape_;
  Handle<OrderPoint> point_;
  // The customer's own components, found once (again only once gone).
  PathFollower* follower();
  Animator* animator();
  ColorLerp* colorLerp();
  Handle<PathFollower> follower_;
  Handle<Animator> animator_;
  Handle<ColorLerp> colorLerp_;
  // The queue probe. Most customers stand in a queue behind one that stands
  // too: the probe meets the same shape frame after frame. Queries see shapes
  // where the last physics step put them, so a sphere that met a shape meets
  // it again while nothing about either changed: the centre is the same bits,
  // the shape is still in the world on an unchanged layer with the same size
  // and centre, and no node on its chain has changed since the meeting. What
  // changed just before the meeting may not have reached the world yet (a
  // size or a pose is taken at the next step), so a memo is trusted only once
  // a query after a step has met the same shape again. Any other answer is
  // asked anew. (A size or centre written and put back between two steps is
  // not seen: they carry no change stamp.)
  bool queueProbe(Vec3 centre);
  bool probeStillMeets(Vec3 centre, float radius, uint32_t mask) const;
  struct ProbeMemo {
    Handle<Shape> shape;  // a shape the probe met
    Vec3 centre;
    float radius = 0;
    uint32_t mask = 0;
    uint64_t stamp = 0;   // Node::lastChangeStamp() at the meeting
    uint64_t layers = 0;  // SceneObject::layerChanges() then
    ShapeGeometry geometry;
    Vec3 shapeCentre;
    uint64_t steps = 0;      // fixed updates seen then
    bool confirmed = false;  // met again by a query after a step
  };
  ProbeMemo memo_;
  // Fixed updates seen: each is followed by a physics step before the
  // frame's updates.
  uint64_t fixedSteps_ = 0;
  void waitInside(OrderPoint& point);
  void leave(OrderPoint& point);
  Routine removePopup(Handle<SceneObject> popup);
};

}  // namespace haul
