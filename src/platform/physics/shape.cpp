// Collision shapes: registration with the physics world while enabled and active.
#include "platform/physics/shape.h"

#include "platform/frame/engine.h"
#include "platform/physics/physics_world_impl.h"

namespace haul {

void Shape::onEnable() {
  engine().physics().impl().addShape(*this);
}
void Shape::onDisable() {
  engine().physics().impl().removeShape(*this);
}

}  // namespace haul
