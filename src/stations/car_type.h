// A car of the idle road as a carrier of the supply chain: it holds one item
// on its hold point, crawls behind another carrier, hands its item to an
// order point of its own tier, or delivers it at a drop point, where the item
// jumps to the tier's goal point and the player is paid 10, 30 or 90.
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class Animator;

class CarType : public Component {
  HAUL_COMPONENT(CarType)
 public:
  int carType = 1;                 // supply-chain tier 1..5 (matches the car's tag)
  Handle<SceneObject> holdPoint;   // carried items become its children
  int itemHoldingNo = 0;           // children of holdPoint, refreshed every frame
  int EmployeeCapacity = 1;        // forced to 1 for tiers 1..5
  bool EmployeeFull = false;       // holdPoint holds EmployeeCapacity items
  Handle<SceneObject> pointCheck;  // probe point just ahead of the car
  float checkDistance = 0.4f;      // probe radius
  int whatIsEmployee = 0;          // layer mask of other carriers
  bool isTouch = false;            // another carrier inside the probe
  bool isCarTouch = false;         // authored; cleared when a car leaves this car's trigger
  bool isCarTouch2 = false;
  Handle<Animator> anim;  // the car's own animation controller

  // Path speed of a carrier that has another one right ahead.
  static constexpr float kCrawlSpeed = 2;
  // Money paid at a drop point for tiers 1, 2, 3.
  static constexpr int kDropPay[3] = {10, 30, 90};
  static constexpr float kDropJumpSeconds = 0.5f;

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerEnter(Shape& other) override;
  void onTriggerExit(Shape& other) override;
  void onDestroy() override;

  // Finishes a delivery when the item lands on its goal point. Static: the
  // carrier may have been merged away during the jump; the delivery is paid
  // all the same (the item did arrive), only its hold animation is skipped.
  static void finishDelivery(Handle<CarType> carrier, Handle<SceneObject> item, int tier);

 private:
  void handOver(SceneObject& orderPoint);
  void deliver(SceneObject& dropPoint);
  // The carried item: the first child of holdPoint not already on its way out.
  SceneObject* carriedItem() const;
  Routine removePopup(Handle<SceneObject> popup);
};

}  // namespace haul
