// Animation controller parameters.
#include "platform/animation/animator.h"

namespace haul {

HAUL_REGISTER_COMPONENT(Animator)
void Animator::describe(TypeBuilder<Animator>& t) {
  t.field("speed", &Animator::speed).field("parameters", &Animator::bools_);
}

}  // namespace haul
