// A footprint decal that flattens over its lifetime and then removes itself.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class FootPrint : public Component {
  HAUL_COMPONENT(FootPrint)
 public:
  float Lifetime = 2;  // seconds until the decal is gone

  void start() override;
  void update() override;

 private:
  double mark = 0;  // game clock on the first frame
  Vec3 OrigSize;    // local scale on the first frame
};

}  // namespace haul
