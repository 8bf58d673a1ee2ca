// Sphere probes are answered by our own tests against boxes, spheres and
// capsules; they must give Bullet's own answer (its contact test, which the
// probes used to run) for every shape the world makes: thin boxes whose
// rounded edges matter, turned shapes, capsules along each axis. And a world
// query over a compound of many children (searched through its tree of
// child bounds) finds exactly the children it meets. A slide of a box or a
// sphere that the separating axes keep clear of a box is one Bullet's cast
// never meets.
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/shape_queries.h"
#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

// Bullet's signed distance between a sphere and a shape (nearest contact
// point), or +inf when it finds none within `reach`.
class BulletDistance {
 public:
  BulletDistance() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {}

  float operator()(btCollisionShape& shape, const btTransform& t, const btVector3& centre, float radius) {
    btCollisionObject object;
    object.setCollisionShape(&shape);
    object.setWorldTransform(t);
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
    struct Nearest : btCollisionWorld::ContactResultCallback {
      float distance = INFINITY;
      btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                               const btCollisionObjectWrapper*, int, int) override {
        distance = std::min(distance, cp.getDistance());
        return 0;
      }
    } nearest;
    nearest.m_closestDistanceThreshold = 0.05f;
    world_.contactPairTest(&probe, &object, nearest);
    return nearest.distance;
  }

 private:
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_;
};

// A box as the world makes it: margin 0.04 at most, a fifth of its thinnest half extent.
std::unique_ptr<btCollisionShape> worldBox(btVector3 half) {
  auto box = std::make_unique<btBoxShape>(half);
  box->setMargin(std::min(0.04f, 0.2f * std::min({half.x(), half.y(), half.z()})));
  return box;
}

// A small fixed sequence of numbers in [0, 1).
struct Sequence {
  uint32_t state = 12345;
  float next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

TEST(SphereProbeTest, AnswersAsBulletsContactTestDoes) {
  struct Case {
    const char* name;
    std::unique_ptr<btCollisionShape> shape;
  };
  std::vector<Case> cases;
  cases.push_back({"unit box", worldBox({0.5f, 0.5f, 0.5f})});
  cases.push_back({"flat trigger slab", worldBox({3.0f, 0.05f, 2.0f})});
  cases.push_back({"long thin rail", worldBox({0.02f, 0.3f, 5.0f})});
  cases.push_back({"big zone", worldBox({6.0f, 2.0f, 6.0f})});
  cases.push_back({"sphere", std::make_unique<btSphereShape>(0.7f)});
  cases.push_back({"capsule y", std::make_unique<btCapsuleShape>(0.4f, 1.2f)});
  cases.push_back({"capsule x", std::make_unique<btCapsuleShapeX>(0.3f, 2.0f)});
  cases.push_back({"capsule z", std::make_unique<btCapsuleShapeZ>(0.5f, 0.0f)});
  const btTransform poses[] = {
      btTransform::getIdentity(),
      btTransform(btQuaternion(btVector3(0, 1, 0), 0.7f), btVector3(3, -1, 2)),
      btTransform(btQuaternion(btVector3(1, 2, 0.5f).normalized(), 2.1f), btVector3(-4, 0.5f, 10)),
  };
  const float radii[] = {1e-4f, 0.05f, 0.3f, 1.2f};
  BulletDistance bullet;
  Sequence seq;
  for (Case& c : cases)
    for (const btTransform& pose : poses)
      for (float radius : radii) {
        // Probe centres fall in the shape's bounds grown by a little more
        // than the radius: about half of them reach the shape.
        btVector3 lo, hi;
        c.shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 span = (hi - lo) * 0.5f + btVector3(1, 1, 1) * (radius + 0.1f);
        int overlaps = 0, apart = 0;
        for (int k = 0; k < 400; ++k) {
          const btVector3 local((seq.next() * 2 - 1) * span.x(), (seq.next() * 2 - 1) * span.y(),
                                (seq.next() * 2 - 1) * span.z());
          const btVector3 centre = pose * local;
          const float d = bullet(*c.shape, pose, centre, radius);
          if (std::fabs(d) < 2e-3f) continue;  // on the surface: within the solvers' tolerance
          const ProbeAnswer got = sphereMeetsConvex(*c.shape, pose, centre, radius);
          const ProbeAnswer want = d <= 0 ? ProbeAnswer::Overlaps : ProbeAnswer::Apart;
          (want == ProbeAnswer::Overlaps ? overlaps : apart)++;
          ASSERT_EQ(got, want) << c.name << ", radius " << radius << ", local probe (" << local.x() << ", " << local.y()
                               << ", " << local.z() << "), Bullet's distance " << d;
        }
        // The probes straddle the surface: both answers are checked.
        EXPECT_GT(overlaps, 10) << c.name << " radius " << radius;
        EXPECT_GT(apart, 10) << c.name << " radius " << radius;
      }
}

TEST(SphereProbeTest, LeavesOtherShapeKindsAndScaledShapesToBullet) {
  btCylinderShape cylinder(btVector3(1, 1, 1));
  EXPECT_EQ(sphereMeetsConvex(cylinder, btTransform::getIdentity(), btVector3(0, 0, 0), 0.5f), ProbeAnswer::Unknown);
  btBoxShape scaled(btVector3(1, 1, 1));
  scaled.setLocalScaling(btVector3(2, 1, 1));
  EXPECT_EQ(sphereMeetsConvex(scaled, btTransform::getIdentity(), btVector3(0, 0, 0), 0.5f), ProbeAnswer::Unknown);
}

// The test from a centre found in the shape's frame by another way (through
// a compound's pose, then the child's) gives the world test's answer or
// none, and none only within its tolerance of the surface: at random
// centres and at the faces, edges and corners of turned boxes, spheres and
// capsules.
TEST(SphereProbeTest, TheTestInTheShapesFrameAnswersAsTheWorldTestOrNotAtAll) {
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  shapes.push_back(worldBox({0.5f, 0.5f, 0.5f}));
  shapes.push_back(worldBox({3.0f, 0.05f, 2.0f}));
  shapes.push_back(worldBox({0.02f, 0.3f, 5.0f}));
  shapes.push_back(std::make_unique<btSphereShape>(0.7f));
  shapes.push_back(std::make_unique<btCapsuleShapeX>(0.3f, 2.0f));
  // A compound's pose far from the origin and a child's within it.
  const btTransform compound(btQuaternion(btVector3(0, 1, 0), 0.9f), btVector3(140, 2, -75));
  const btTransform child(btQuaternion(btVector3(1, 2, 0.5f).normalized(), 2.1f), btVector3(2, 0.5f, -1));
  const btTransform world = compound * child;
  const float radii[] = {1e-4f, 0.05f, 0.3f, 1.2f};
  constexpr btScalar kTolerance = 3e-3f;
  Sequence seq;
  for (auto& shape : shapes)
    for (float radius : radii) {
      btVector3 lo, hi;
      shape->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 half = (hi - lo) * 0.5f;
      std::vector<btVector3> locals;
      // Out from the faces, edges and corners by the radius, a hair more
      // and a hair less, and by the tolerance's width.
      for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
          for (int z = -1; z <= 1; ++z) {
            if (x == 0 && y == 0 && z == 0) continue;
            const btVector3 dir = btVector3(btScalar(x), btScalar(y), btScalar(z)).normalized();
            const btVector3 rim(half.x() * btScalar(x), half.y() * btScalar(y), half.z() * btScalar(z));
            for (float off : {-0.01f, -1e-5f, 0.0f, 1e-5f, 0.01f}) locals.push_back(rim + dir * (radius + off));
          }
      for (int k = 0; k < 300; ++k)
        locals.emplace_back((seq.next() * 2 - 1) * (half.x() + radius + 0.1f),
                            (seq.next() * 2 - 1) * (half.y() + radius + 0.1f),
                            (seq.next() * 2 - 1) * (half.z() + radius + 0.1f));
      int answered = 0;
      for (const btVector3& local : locals) {
        const btVector3 centre = world * local;
        const ProbeAnswer want = sphereMeetsConvex(*shape, world, centre, radius);
        const btVector3 inChild = child.invXform(compound.invXform(centre));
        const ProbeAnswer got = sphereMeetsConvexClearly(*shape, inChild, radius, kTolerance);
        if (got == ProbeAnswer::Unknown) continue;
        ++answered;
        ASSERT_EQ(got, want) << "radius " << radius << ", local (" << local.x() << ", " << local.y() << ", "
                             << local.z() << ")";
      }
      // Only the centres near the surface are left to the world test.
      EXPECT_GT(answered, 250) << "radius " << radius;
    }
  btCylinderShape cylinder(btVector3(1, 1, 1));
  EXPECT_EQ(sphereMeetsConvexClearly(cylinder, btVector3(5, 0, 0), 0.5f, kTolerance), ProbeAnswer::Unknown);
  btBoxShape scaled(btVector3(1, 1, 1));
  scaled.setLocalScaling(btVector3(2, 1, 1));
  EXPECT_EQ(sphereMeetsConvexClearly(scaled, btVector3(5, 0, 0), 0.5f, kTolerance), ProbeAnswer::Unknown);
}

// Whether Bullet's cast of `mover` from `from` to `to` (as the fast movers'
// sweeps ask it) meets `target`.
bool bulletCastMeets(const btConvexShape& mover, const btTransform& from, const btTransform& to,
                     btCollisionShape& target, const btTransform& at) {
  btCollisionObject object;
  object.setCollisionShape(&target);
  object.setWorldTransform(at);
  struct Met : btCollisionWorld::ConvexResultCallback {
    bool met = false;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult&, bool) override {
      met = true;
      return m_closestHitFraction;
    }
  } cb;
  btCollisionWorld::objectQuerySingle(&mover, from, to, &object, &target, at, cb, 0.0f);
  return cb.met;
}

// A slide the separating-axes test calls apart is one Bullet's cast never
// meets, for boxes and spheres sliding past turned and thin boxes; and the
// test is not so cautious that it leaves most slides that stay clear to
// Bullet.
TEST(SlideTest, WhatStaysApartBulletsCastNeverMeets) {
  struct Mover {
    const char* name;
    std::unique_ptr<btCollisionShape> shape;
  };
  std::vector<Mover> movers;
  movers.push_back({"bumper", worldBox({1.3f, 0.25f, 0.15f})});
  movers.push_back({"thin plate", worldBox({0.5f, 0.5f, 0.05f})});
  movers.push_back({"mirror", std::make_unique<btSphereShape>(0.2f)});
  movers.push_back({"ball", std::make_unique<btSphereShape>(0.8f)});
  std::vector<std::unique_ptr<btCollisionShape>> targets;
  targets.push_back(worldBox({4.0f, 2.0f, 0.1f}));    // a finish wall
  targets.push_back(worldBox({0.75f, 1.0f, 0.75f}));  // a money bale
  targets.push_back(worldBox({3.0f, 0.02f, 3.0f}));   // a mat
  const btQuaternion turns[] = {btQuaternion::getIdentity(), btQuaternion(btVector3(0, 1, 0), 0.6f),
                                btQuaternion(btVector3(1, 2, 0.5f).normalized(), 2.1f)};
  Sequence seq;
  int apart = 0, clearOfBullet = 0, met = 0;
  for (const Mover& m : movers)
    for (const auto& target : targets)
      for (const btQuaternion& targetTurn : turns)
        for (const btQuaternion& moverTurn : turns) {
          const btTransform at(targetTurn, btVector3(2, 1, 300));
          for (int k = 0; k < 150; ++k) {
            const btVector3 start =
                at * btVector3((seq.next() * 2 - 1) * 5, (seq.next() * 2 - 1) * 3, (seq.next() * 2 - 1) * 5);
            // Along the road, or any way; at most 2 long.
            const btVector3 move = k % 2 ? btVector3(0, 0, seq.next() * 2)
                                         : btVector3(seq.next() * 2 - 1, seq.next() * 2 - 1, seq.next() * 2 - 1);
            const btTransform from(moverTurn, start), to(moverTurn, start + move);
            const auto& mover = static_cast<const btConvexShape&>(*m.shape);
            const bool bullet = bulletCastMeets(mover, from, to, *target, at);
            const bool ours = slideStaysApart(mover, from, move, static_cast<const btBoxShape&>(*target), at, 0.01f);
            met += bullet;
            clearOfBullet += !bullet;
            apart += ours;
            ASSERT_FALSE(ours && bullet) << m.name << " from (" << start.x() << ", " << start.y() << ", " << start.z()
                                         << ") by (" << move.x() << ", " << move.y() << ", " << move.z() << ")";
          }
        }
  EXPECT_GT(met, 500);
  EXPECT_GT(apart, clearOfBullet * 9 / 10) << apart << " of " << clearOfBullet;
}

TEST(SlideTest, LeavesOtherShapeKindsAndScaledShapesToBullet) {
  btBoxShape target(btVector3(1, 1, 1));
  const btTransform far(btQuaternion::getIdentity(), btVector3(0, 50, 0));
  btCylinderShape cylinder(btVector3(1, 1, 1));
  EXPECT_FALSE(slideStaysApart(cylinder, far, btVector3(1, 0, 0), target, btTransform::getIdentity(), 0.01f));
  btBoxShape scaled(btVector3(1, 1, 1));
  scaled.setLocalScaling(btVector3(2, 1, 1));
  EXPECT_FALSE(slideStaysApart(scaled, far, btVector3(1, 0, 0), target, btTransform::getIdentity(), 0.01f));
  btBoxShape plain(btVector3(1, 1, 1));
  EXPECT_TRUE(slideStaysApart(plain, far, btVector3(1, 0, 0), target, btTransform::getIdentity(), 0.01f));
}

using SphereProbeWorld = PhysicsFixture;

std::vector<std::string> probedNames(const std::vector<Shape*>& shapes) {
  std::vector<std::string> out;
  for (Shape* s : shapes) out.push_back(s->object().name());
  return out;
}

// A kinematic body turned about two axes, far from the origin, with one box
// 3 units out: probes just inside and just outside its faces, edges and
// corners (rounded by the margin, as Bullet rounds them) answer as the world
// test of that box placed where the body puts it.
TEST_F(SphereProbeWorld, ProbesAtTheEdgesAndCornersOfATurnedBodysBoxAnswerExactly) {
  SceneObject& car = make("Car", {120, 1, -60});
  car.node().setRotation(Quat::euler({20, 35, 0}));
  body(car, true, false);
  SceneObject& carBox = make("CarBox", {3, 0, 0}, &car);
  carBox.setLayer(2);
  box(carBox, {1, 0.6f, 2});
  frames(2);
  const Quat turn = Quat::euler({20, 35, 0});
  const Vec3 at = Vec3{120, 1, -60} + turn.rotate({3, 0, 0});
  const btTransform placed(btQuaternion(turn.x, turn.y, turn.z, turn.w), btVector3(at.x, at.y, at.z));
  auto reference = worldBox({0.5f, 0.3f, 1.0f});
  const btVector3 half(0.5f, 0.3f, 1.0f);
  int checked = 0, met = 0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      for (int z = -1; z <= 1; ++z) {
        if (x == 0 && y == 0 && z == 0) continue;
        const btVector3 dir = btVector3(btScalar(x), btScalar(y), btScalar(z)).normalized();
        const btVector3 rim(half.x() * btScalar(x), half.y() * btScalar(y), half.z() * btScalar(z));
        for (float radius : {0.05f, 0.4f})
          for (float off : {-0.03f, -0.002f, 0.002f, 0.03f}) {
            const btVector3 centre = placed * (rim + dir * (radius + off));
            const bool want = sphereMeetsConvex(*reference, placed, centre, radius) == ProbeAnswer::Overlaps;
            const Vec3 c{centre.x(), centre.y(), centre.z()};
            SCOPED_TRACE(::testing::Message()
                         << "direction " << x << " " << y << " " << z << " radius " << radius << " off " << off);
            EXPECT_EQ(physics().checkSphere(c, radius, 1u << 2), want);
            EXPECT_EQ(probedNames(physics().overlapSphere(c, radius, 1u << 2)),
                      want ? std::vector<std::string>{"CarBox"} : std::vector<std::string>{});
            EXPECT_FALSE(physics().checkSphere(c, radius, 1u << 3));  // another layer
            ++checked;
            met += want ? 1 : 0;
          }
      }
  // Both answers are asked for (the corners' rounding keeps some apart).
  EXPECT_GT(met, 40);
  EXPECT_LT(met, checked - 40);
}

// A turned, scaled kinematic rack of sixteen boxes (its solids are enough
// to be searched through the compound's tree), every third on another
// layer, and a sphere and a capsule child; probes find exactly the children
// they reach.
TEST_F(SphereProbeWorld, ACompoundOfManyChildrenAnswersChildByChild) {
  SceneObject& rack = make("Rack", {5, 0, 0});
  rack.node().setRotation(Quat::euler({0, 90, 0}));  // local +x runs along world -z
  rack.node().setLocalScale({2, 2, 2});
  body(rack, true, false);
  for (int i = 0; i < 16; ++i) {
    SceneObject& slot = make("Slot" + std::to_string(i), {static_cast<float>(i), 0, 0}, &rack);
    slot.setLayer(i % 3 == 2 ? 4 : 1);
    // World size 1, centres 2 apart along -z; every fourth a trigger (the
    // body's trigger compound is small enough to be searched child by child).
    box(slot, {0.5f, 0.5f, 0.5f}, i % 4 == 0);
  }
  SceneObject& ball = make("Ball", {0, 2, 0}, &rack);
  ball.setLayer(1);
  ball.addComponent<SphereShape>().radius = 0.25f;  // world radius 0.5 at (5, 4, 0)
  SceneObject& post = make("Post", {4, 2, 0}, &rack);
  post.setLayer(1);
  auto& capsule = post.addComponent<CapsuleShape>();
  capsule.radius = 0.1f;
  capsule.height = 1.0f;  // world: radius 0.2, its axis from y 3.2 to 4.8 at (5, 4, -8)
  // A body-less box left alone for some steps: the broadphase files it with
  // the resting proxies, which probes search as well.
  box(make("Kerb", {20, 0, 0}), {1, 1, 1});
  frames(5);

  struct Probe {
    Vec3 centre;
    float radius;
    uint32_t mask;
    std::vector<std::string> want;
  };
  const Probe probes[] = {
      {{5, 0, 0}, 0.1f, ~0u, {"Slot0"}},
      {{5, 0, -2}, 0.1f, ~0u, {"Slot1"}},
      {{5, 0, -4}, 0.1f, 1u << 1, {}},  // Slot2 is on layer 4
      {{5, 0, -4}, 0.1f, 1u << 4, {"Slot2"}},
      {{5, 0, -3}, 0.45f, ~0u, {}},  // between Slot1 and Slot2
      {{5, 0, -3}, 0.6f, ~0u, {"Slot1", "Slot2"}},
      {{5, 0, -3}, 0.6f, 1u << 1, {"Slot1"}},
      {{5, 0, -22}, 0.1f, ~0u, {"Slot11"}},
      {{5, 0, -24}, 0.1f, ~0u, {"Slot12"}},
      {{5, 0, -30}, 0.1f, ~0u, {"Slot15"}},
      {{5, 0, -31}, 0.45f, ~0u, {}},  // past the end
      {{5, 0, -12}, 2.1f, ~0u, {"Slot5", "Slot6", "Slot7"}},
      {{5, 0, -12}, 2.1f, 1u << 4, {"Slot5"}},
      {{6.5f, 0, -12}, 0.4f, ~0u, {}},  // beside the row
      {{5, 3.2f, 0}, 0.35f, ~0u, {"Ball"}},
      {{5, 3.2f, 0}, 0.25f, ~0u, {}},
      {{5.3f, 4.3f, -8}, 0.15f, ~0u, {"Post"}},
      {{5.3f, 4.3f, -8}, 0.05f, ~0u, {}},
      {{5, 5.3f, -8}, 0.35f, ~0u, {"Post"}},  // over the capsule's cap
      {{5, 5.3f, -8}, 0.25f, ~0u, {}},
      {{5, 20, 0}, 1.0f, ~0u, {}},
      {{20.5f, 0.5f, 0}, 0.1f, ~0u, {"Kerb"}},
      {{21.5f, 0.5f, 0}, 0.1f, ~0u, {}},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(::testing::Message() << "probe (" << p.centre.x << ", " << p.centre.y << ", " << p.centre.z
                                      << ") radius " << p.radius << " mask " << p.mask);
    std::vector<Shape*> out{nullptr};  // cleared first
    physics().overlapSphere(p.centre, p.radius, p.mask, out);
    EXPECT_EQ(probedNames(out), p.want);
    EXPECT_EQ(probedNames(physics().overlapSphere(p.centre, p.radius, p.mask)), p.want);
    EXPECT_EQ(physics().checkSphere(p.centre, p.radius, p.mask), !p.want.empty());
  }
}

}  // namespace
}  // namespace haul::phystest
