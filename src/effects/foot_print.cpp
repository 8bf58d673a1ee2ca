// Footprints: the height shrinks linearly to 0 over the lifetime.
#include "effects/foot_print.h"

#include "platform/object/scene.h"

namespace haul {

HAUL_REGISTER_COMPONENT(FootPrint)
void FootPrint::describe(TypeBuilder<FootPrint>& t) {
  t.field("Lifetime", &FootPrint::Lifetime);
}

void FootPrint::start() {
  mark = time();
  OrigSize = node().localScale();
}

void FootPrint::update() {
  float a = static_cast<float>(time() - mark);
  if (a == 0) return;  // the first frame
  if (Lifetime <= 0) {
    // No lifetime to shrink over: gone at once, flat.
    node().setLocalScale({OrigSize.x, 0, OrigSize.z});
    scene().destroy(object());
    return;
  }
  node().setLocalScale({OrigSize.x, (Lifetime - a) / Lifetime * OrigSize.y, OrigSize.z});
  if (a > Lifetime) scene().destroy(object());
}

}  // namespace haul
