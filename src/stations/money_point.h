// A pay-to-unlock point: while the walker stands on it with money, it takes
// 100 every 0.05 s into the price stored under its own key; at 0 it goes and
// the area it guards is switched on.
#pragma once

#include <string>
#include <vector>

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class PlayerController;

// Ticks run only while the stored price is above 0 and take at most what is
// left of it, so the stored price never goes below 0 (a "Store1" point paid
// down to 0 waits for the next level start without taking more).
class MoneyPoint : public Component {
  HAUL_COMPONENT(MoneyPoint)
 public:
  Handle<SceneObject> MoneyCountObj;  // carries the world text label with the remaining price
  Handle<SceneObject> OpenObj;        // the area switched on when paid
  std::vector<Handle<SceneObject>> CloseObj;
  std::string ObjName;  // store key of the remaining price; "Level1", "Level2", "Store1" have rules of their own
  Handle<SceneObject> MoneyObj;
  int whatIsPlayer = -1;  // layer mask probed around waitPoint (every layer by default)
  int MoneyCount = 0;
  Handle<SceneObject> waitPoint;  // centre of the standing probe (this object when unset)
  float waitPointRadius = 1.5f;
  int PValue = 0;
  float elapsed = 0;
  Handle<PlayerController> player;
  bool isfull = false;

  // Money one payment tick takes.
  static constexpr int kTick = 100;
  static constexpr float kTickSeconds = 0.05f;
  static constexpr float kStandSeconds = 0.7f;

  void start() override;
  void update() override;
  void onTriggerEnter(Shape& other) override;
  void onTriggerExit(Shape& other) override;

 private:
  Routine waitFull();
  void payTick();
  void showPrice(int value);
  void open();
  bool takesMoney() const;
};

}  // namespace haul
