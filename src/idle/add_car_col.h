// The spawn gate at the start of the idle road: while a car is inside it
// the road manager places no bought car (so new cars never appear inside
// one that is still leaving the start).
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class CarManager;

class AddCarCol : public Component {
  HAUL_COMPONENT(AddCarCol)
 public:
  void onTriggerStay(Shape& other) override;
  void onTriggerExit(Shape& other) override;

 private:
  CarManager* manager();
  Handle<CarManager> manager_;
  bool searched_ = false;
};

}  // namespace haul
