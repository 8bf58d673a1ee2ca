// Removing ambient cars at the end of their lane.
#include "hazards/car_inst_exit.h"

#include "core/keys.h"
#include "platform/object/scene.h"
#include "platform/physics/shape.h"

namespace haul {

HAUL_REGISTER_COMPONENT(CarInstExit)
void CarInstExit::describe(TypeBuilder<CarInstExit>&) {}

void CarInstExit::onTriggerEnter(Shape& other) {
  if (other.object().compareTag(tags::Car)) scene().destroy(other.object());
}

}  // namespace haul
