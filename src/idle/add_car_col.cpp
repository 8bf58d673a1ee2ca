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
  // Searched once: the stay report comes every physics step for every car
  // in the gate, and a road of the second kind has no CarManager to find.
  if (!searched_) {
    manager_ = scene().findObjectOfType<CarManager>();
    searched_ = true;
  }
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
