// The sync places the bounds of moving compounds itself instead of asking
// Bullet's compound: they must be Bullet's to the bit (the broadphase box and
// so the pairs Bullet keeps follow from them), for any pose and any children.
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/physics/compound_bounds.h"

namespace haul {
namespace {

// A compound whose local bounds can be read.
struct OpenCompound : btCompoundShape {
  using btCompoundShape::btCompoundShape;
  void placed(const btTransform& t, btVector3& lo, btVector3& hi) const {
    placeCompoundBounds(m_localAabbMin, m_localAabbMax, m_collisionMargin, m_children.size() == 0, t, lo, hi);
  }
};

bool sameBits(const btVector3& a, const btVector3& b) {
  for (int i = 0; i < 3; ++i)
    if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
  return true;
}

TEST(PhysicsCompoundBounds, PlacedBoundsAreBulletsToTheBit) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-300, 300), unit(-1, 1), size(0.05f, 4);
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  struct Case {
    const char* name;
    int children;
    float margin;
  };
  const Case cases[] = {{"empty", 0, 0.0f}, {"one box", 1, 0.0f}, {"a stack", 12, 0.0f}, {"with a margin", 3, 0.04f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenCompound compound;
    compound.setMargin(c.margin);
    for (int i = 0; i < c.children; ++i) {
      btTransform at(btQuaternion(btVector3(unit(rng), unit(rng), unit(rng) + 1.5f), unit(rng) * 3),
                     btVector3(pos(rng) / 100, pos(rng) / 100, pos(rng) / 100));
      if (i % 2)
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(size(rng), size(rng), size(rng))));
      else
        shapes.push_back(std::make_unique<btSphereShape>(size(rng)));
      compound.addChildShape(at, shapes.back().get());
    }
    for (int k = 0; k < 500; ++k) {
      // Turned every way, and unturned (the trucks and cars of a level mostly drive straight).
      const btQuaternion q = k % 4 == 0
                                 ? btQuaternion::getIdentity()
                                 : btQuaternion(btVector3(unit(rng), unit(rng) + 1.5f, unit(rng)), unit(rng) * 3);
      const btTransform t(q, btVector3(pos(rng), pos(rng) / 10, pos(rng)));
      btVector3 lo, hi, wantLo, wantHi;
      compound.placed(t, lo, hi);
      compound.getAabb(t, wantLo, wantHi);
      ASSERT_TRUE(sameBits(lo, wantLo) && sameBits(hi, wantHi)) << "pose " << k;
    }
  }
}

}  // namespace
}  // namespace haul
