// Spawn gate: keeps the road manager's isAddCar in step with the cars inside.
#include "idle/add_car_col.h"

#include "idle/car_manager.h"
#include "idle/car_tier.h"
#include "platform/object/scene.h"
#include "platform/physics/shape.h"

namespace haul {

HAUL_REGISTER_COMPONENT(AddCarCol)
void AddCarCol::describe(TypeBuilder<AddCarCol>&) {}

CarManager* AddCarCol::manager() {
  if (!manager_) manager_ = scene().findObjectOfType<CarManager>();
  return manager_.get();
}

void AddCarCol::onTriggerStay(Shape& other) {
  if (carTierOfTag(other.object().tag()) == 0) return;
  if (CarManager* m = manager()) m->isAddCar = true;
}

void AddCarCol::onTriggerExit(Shape& other) {
  if (carTierOfTag(other.object().tag()) == 0) return;
  if (CarManager* m = manager()) m->isAddCar = false;
}

}  // namespace haul
