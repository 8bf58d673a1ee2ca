// Physics queries, the character mover, wheels, registration and determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>

#include "physics_fixture.h"

namespace haul::phystest {
namespace {

using PhysicsQueries = PhysicsFixture;
using PhysicsMover = PhysicsFixture;
using PhysicsWheels = PhysicsFixture;

void expectNear(Vec3 a, Vec3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

std::vector<std::string> names(const std::vector<Shape*>& shapes) {
  std::vector<std::string> out;
  for (Shape* s : shapes) out.push_back(s->object().name());
  return out;
}

// ---------------------------------------------------------------- queries

TEST_F(PhysicsQueries, RaycastHitsTheNearestShapeOnTheMaskedLayers) {
  SceneObject& far = make("Far", {0, 0, 5});
  far.setLayer(3);
  box(far, {1, 1, 1});
  SceneObject& near = make("Near", {0, 0, 3});
  near.setLayer(5);
  box(near, {1, 1, 1}, true);  // triggers are hit as well
  struct Case {
    uint32_t mask;
    float maxDistance;
    const char* want;  // nullptr: no hit
    float distance;
  };
  const Case cases[] = {
      {1u << 3, 100, "Far", 4.5f}, {1u << 5, 100, "Near", 2.5f}, {~0u, 100, "Near", 2.5f},
      {1u << 7, 100, nullptr, 0},  {~0u, 2.4f, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " max " << c.maxDistance);
    RaycastHit hit;
    const bool got = physics().raycast({0, 0, 0}, {0, 0, 2}, c.maxDistance, c.mask, &hit);  // direction not unit
    ASSERT_EQ(got, c.want != nullptr);
    if (!got) continue;
    EXPECT_EQ(hit.shape->object().name(), c.want);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    expectNear(hit.point, {0, 0, c.distance}, 1e-3f);
    expectNear(hit.normal, {0, 0, -1}, 1e-3f);
  }
}

TEST_F(PhysicsQueries, SphereOverlapFindsShapesOnTheMaskedLayersOnly) {
  SceneObject& a = make("A", {0, 0, 5});
  a.setLayer(3);
  box(a, {1, 1, 1});
  SceneObject& b = make("B", {0, 0, 3});
  b.setLayer(5);
  box(b, {1, 1, 1}, true);
  // A body's compound child, on the child's layer, four times as big as its size says.
  SceneObject& truck = make("Truck", {10, 0, 0});
  truck.node().setLocalScale({4, 4, 4});
  body(truck, true);
  SceneObject& crate = make("Crate", {0, 0, 0}, &truck);
  crate.setLayer(5);
  box(crate, {1, 1, 1});

  EXPECT_EQ(names(physics().overlapSphere({0, 0, 4}, 1.2f, 1u << 3)), std::vector<std::string>{"A"});
  EXPECT_EQ(names(physics().overlapSphere({0, 0, 4}, 1.2f, (1u << 3) | (1u << 5))),
            (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(names(physics().overlapSphere({13.5f, 0, 0}, 2.0f, 1u << 5)), std::vector<std::string>{"Crate"});
  EXPECT_TRUE(physics().overlapSphere({13.5f, 0, 0}, 2.0f, 1u << 3).empty());
  EXPECT_TRUE(physics().checkSphere({0, 0, 4}, 0.6f, 1u << 5));
  EXPECT_FALSE(physics().checkSphere({0, 0, 4}, 0.3f, ~0u));  // between the two
  // Queries see what the last step left: a shape moved since is found where it was.
  b.node().setPosition({0, 0, 30});
  EXPECT_TRUE(physics().checkSphere({0, 0, 3}, 0.1f, 1u << 5));
  frames(1);
  EXPECT_FALSE(physics().checkSphere({0, 0, 3}, 0.1f, 1u << 5));
  EXPECT_TRUE(physics().checkSphere({0, 0, 30}, 0.1f, 1u << 5));
  b.getComponent<Shape>()->setEnabled(false);  // gone from queries at once
  EXPECT_FALSE(physics().checkSphere({0, 0, 30}, 0.1f, 1u << 5));
}

// Probes look shapes up by layer: every change of what is where on which
// layer must reach them before the next step (a layer set, a shape added,
// disabled or moved into a body), whether few objects are on the asked
// layers or more than a short list holds.
TEST_F(PhysicsQueries, SphereProbesFollowLayerAndMembershipChangesAtOnce) {
  constexpr int kLayer = 6;
  constexpr uint32_t kMask = 1u << kLayer;
  SceneObject& cart = make("Cart", {0, 0, 0});
  body(cart, true, false);
  SceneObject& crate = make("Crate", {0, 0, 0}, &cart);
  box(crate, {1, 1, 1});
  SceneObject& post = make("Post", {5, 0, 0});
  box(post, {1, 1, 1}, true);
  frames(1);
  // Crowds other objects onto the layer, far from the probes (more than a
  // short list of candidates).
  const auto crowd = [&](int n) {
    for (int i = 0; i < n; ++i) {
      SceneObject& o = make("Far" + std::to_string(i), {100.0f + 3.0f * static_cast<float>(i), 0, 0});
      o.setLayer(kLayer);
      box(o, {1, 1, 1});
    }
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> atCart, atPost;  // overlapSphere on the layer at the cart and at the post
  };
  const Case cases[] = {
      {"the crate put on the layer", [&] { crate.setLayer(kLayer); }, {"Crate"}, {}},
      {"the post put on it", [&] { post.setLayer(kLayer); }, {"Crate"}, {"Post"}},
      {"the crate taken off it", [&] { crate.setLayer(0); }, {}, {"Post"}},
      {"the crate back, the post disabled",
       [&] {
         crate.setLayer(kLayer);
         post.getComponent<Shape>()->setEnabled(false);
       },
       {"Crate"},
       {}},
      {"a box on the layer added beside the cart",
       [&] {
         SceneObject& late = make("Late", {0.5f, 0, 0});
         late.setLayer(kLayer);
         box(late, {1, 1, 1});
       },
       {"Crate", "Late"},
       {}},
      {"the post enabled again", [&] { post.getComponent<Shape>()->setEnabled(true); }, {"Crate", "Late"}, {"Post"}},
      {"the crate's shape disabled", [&] { crate.getComponent<Shape>()->setEnabled(false); }, {"Late"}, {"Post"}},
      {"a crowd on the layer", [&] { crowd(60); }, {"Late"}, {"Post"}},
      // Enabled again, the crate's shape registers after the late box.
      {"the crate's shape back among the crowd",
       [&] { crate.getComponent<Shape>()->setEnabled(true); },
       {"Late", "Crate"},
       {"Post"}},
      {"the post taken off the layer among the crowd", [&] { post.setLayer(1); }, {"Late", "Crate"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // Before the next step and after it.
    for (int step = 0; step < 2; ++step) {
      EXPECT_EQ(names(physics().overlapSphere({0, 0, 0}, 0.8f, kMask)), c.atCart);
      EXPECT_EQ(names(physics().overlapSphere({5, 0, 0}, 0.8f, kMask)), c.atPost);
      EXPECT_EQ(physics().checkSphere({0, 0, 0}, 0.8f, kMask), !c.atCart.empty());
      EXPECT_EQ(physics().checkSphere({5, 0, 0}, 0.8f, kMask), !c.atPost.empty());
      // Other layers asked alongside change nothing; none of these is on layer 2.
      EXPECT_EQ(names(physics().overlapSphere({0, 0, 0}, 0.8f, kMask | (1u << 2))), c.atCart);
      EXPECT_FALSE(physics().checkSphere({0, 0, 0}, 0.8f, 1u << 2));
      frames(1);
    }
  }
}

// Bodiless shapes on children of parents placed apart: each sits under its
// own parent, whatever order the sync meets them in.
TEST_F(PhysicsQueries, ShapesUnderDifferentParentsSitWhereTheirParentsAre) {
  SceneObject& p1 = make("P1", {0, 0, 0});
  SceneObject& p2 = make("P2", {20, 0, 0});
  SceneObject& p3 = make("P3", {0, 0, 20});
  box(make("A", {1, 0, 0}, &p1), {0.5f, 0.5f, 0.5f});
  box(make("B", {1, 0, 0}, &p2), {0.5f, 0.5f, 0.5f});
  box(make("C", {1, 0, 0}, &p2), {0.5f, 0.5f, 0.5f});
  box(make("D", {0, 0, 1}, &p3), {0.5f, 0.5f, 0.5f});
  frames(1);
  EXPECT_EQ(names(physics().overlapSphere({1, 0, 0}, 0.3f, ~0u)), std::vector<std::string>{"A"});
  EXPECT_EQ(names(physics().overlapSphere({21, 0, 0}, 0.3f, ~0u)), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(names(physics().overlapSphere({0, 0, 21}, 0.3f, ~0u)), std::vector<std::string>{"D"});
  p2.node().setPosition({-20, 0, 0});
  frames(1);
  EXPECT_EQ(names(physics().overlapSphere({-19, 0, 0}, 0.3f, ~0u)), (std::vector<std::string>{"B", "C"}));
  EXPECT_TRUE(physics().overlapSphere({21, 0, 0}, 0.3f, ~0u).empty());
}

// ---------------------------------------------------------------- character mover

TEST_F(PhysicsMover, SlidesAlongAWallAndEntersATrigger) {
  SceneObject& wall = make("Wall", {1.5f, 1, 0});
  box(wall, {1, 4, 40});  // its face at x = 1
  SceneObject& zone = make("Zone", {0, 1, 12});
  box(zone, {4, 4, 2}, true);
  auto zoneLog = log(zone);
  SceneObject& walker = make("Walker", {0, 1.1f, 0});
  CharacterMover& mover = walker.addComponent<CharacterMover>();
  auto walkerLog = log(walker);
  EXPECT_EQ(walker.getComponent<Shape>(), &mover);

  for (int i = 0; i < 10; ++i) {
    mover.move({0.5f, 0, 1});
    frames(1);
  }
  const Vec3 p = walker.node().position();
  EXPECT_GT(p.x, 1.0f - 0.5f - mover.skinWidth - 0.03f);  // against the wall, a skin away
  EXPECT_LT(p.x, 1.0f - 0.5f);
  EXPECT_GT(p.z, 9.5f);  // slid along it
  EXPECT_FLOAT_EQ(p.y, 1.1f);
  EXPECT_TRUE(zoneLog->empty());

  mover.move({0, 0, 1.5f});
  frames(1);
  EXPECT_EQ(*zoneLog, Lines{line(frameNo(), "enter", "Walker")});
  EXPECT_EQ(*walkerLog, Lines{line(frameNo(), "enter", "Zone")});
}

TEST_F(PhysicsMover, ClimbsLedgesUpToItsStepOffsetOnly) {
  for (float h : {0.25f, 1.0f}) {
    SCOPED_TRACE(h);
    resetScene();
    SceneObject& ground = make("Ground", {0, -0.5f, 0});
    box(ground, {20, 1, 20});
    SceneObject& ledge = make("Ledge", {0, h * 0.5f, 3});
    box(ledge, {4, h, 4});  // z from 1 to 5
    SceneObject& walker = make("Walker", {0, 1.01f, 0});
    CharacterMover& mover = walker.addComponent<CharacterMover>();
    for (int i = 0; i < 12; ++i) mover.move({0, 0, 0.25f});
    const Vec3 p = walker.node().position();
    if (h < mover.stepOffset) {
      EXPECT_GT(p.z, 2.5f);
      EXPECT_GT(p.y, 1.0f + h);
      EXPECT_LT(p.y, 1.0f + mover.stepOffset + 0.02f);
    } else {
      EXPECT_NEAR(p.z, 1.0f - 0.5f - mover.skinWidth, 0.03f);
      EXPECT_FLOAT_EQ(p.y, 1.01f);
    }
  }
}

TEST_F(PhysicsMover, PushesOutOfAShapeItWasLeftInside) {
  SceneObject& walker = make("Walker", {0, 1, 0});
  CharacterMover& mover = walker.addComponent<CharacterMover>();
  SceneObject& crate = make("Crate", {0.8f, 1, 0});
  box(crate, {1, 4, 4});  // its face at x = 0.3, inside the capsule
  mover.move({0, 0, 0.1f});
  EXPECT_LT(walker.node().position().x, 0.3f - 0.5f + 0.01f);
  EXPECT_NEAR(walker.node().position().z, 0.1f, 1e-4f);
}

// ---------------------------------------------------------------- wheels

TEST_F(PhysicsWheels, KinematicTruckWheelsSteerAndRollWithTheirNode) {
  SceneObject& truck = make("Truck", {0, 0, 0});
  body(truck, true);
  SceneObject& hub = make("Hub", {1, 0.5f, 2}, &truck);
  PhysicsWheel& wheel = hub.addComponent<PhysicsWheel>();
  wheel.radius = 0.5f;
  wheel.steerAngle = 30;
  frames(1);
  for (int i = 1; i <= 10; ++i) {
    truck.node().setPosition({0, 0, 0.1f * static_cast<float>(i)});
    frames(1);
  }
  Vec3 pos;
  Quat rot;
  wheel.worldPose(pos, rot);
  expectNear(pos, {1, 0.5f, 3}, 1e-5f);
  // One unit along z rolls a steered wheel of radius 0.5 by cos 30 * 2 radians.
  const float spin = std::cos(30 * kDegToRad) * 2.0f;
  const Quat want = Quat::axisAngle(Vec3::up(), 30) * Quat::axisAngle(Vec3::right(), spin * kRadToDeg);
  for (Vec3 v : {Vec3::forward(), Vec3::up()}) expectNear(rot.rotate(v), want.rotate(v), 1e-3f);
  EXPECT_FALSE(wheel.isGrounded());
}

TEST_F(PhysicsWheels, DynamicBodyRestsOnItsSpringsDrivesAndBrakes) {
  SceneObject& ground = make("Ground", {0, -0.5f, 0});
  box(ground, {200, 1, 200});
  SceneObject& car = make("Car", {0, 1.2f, 0});
  body(car, false, true, 100);
  box(car, {2, 1, 4});
  std::vector<PhysicsWheel*> wheels;
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.5f, 1.5f}) {
      SceneObject& hub = make("Hub", {x, -0.5f, z}, &car);  // at the chassis' underside
      PhysicsWheel& w = hub.addComponent<PhysicsWheel>();
      w.radius = 0.3f;
      w.suspensionDistance = 0.2f;
      w.spring = 2500;  // a quarter of 100 kg rests at mid travel
      w.damper = 300;
      wheels.push_back(&w);
    }
  PhysicsBody& b = *car.getComponent<PhysicsBody>();
  frames(100);
  // Held up by the springs: the chassis (underside at y - 0.5) clears the ground.
  EXPECT_GT(car.node().position().y - 0.5f, 0.2f);
  EXPECT_LT(car.node().position().y, 1.1f);
  EXPECT_LT(length(b.velocity()), 0.05f);
  for (PhysicsWheel* w : wheels) EXPECT_TRUE(w->isGrounded());

  for (PhysicsWheel* w : wheels) w->motorTorque = 100;
  frames(25);
  EXPECT_GT(b.velocity().z, 2.0f);
  EXPECT_LT(std::fabs(b.velocity().x), 0.05f);
  EXPECT_GT(wheels[0]->rpm(), 0.0f);

  for (PhysicsWheel* w : wheels) {
    w->motorTorque = 0;
    w->brakeTorque = 1000;
  }
  frames(75);
  EXPECT_LT(std::fabs(b.velocity().z), 0.1f);
}

// ---------------------------------------------------------------- registration

TEST(PhysicsRegistration, TypesDescribeTheirFieldsForSceneFiles) {
  registerPhysicsComponents();
  struct Case {
    const char* type;
    const char* field;
    Json defaultValue;
  };
  const Case cases[] = {
      {"PhysicsBody", "mass", 1.0f},
      {"PhysicsBody", "useGravity", true},
      {"PhysicsBody", "freezePositionZ", false},
      {"BoxShape", "size", Json::array({1.0f, 1.0f, 1.0f})},
      {"BoxShape", "isTrigger", false},
      {"SphereShape", "centre", Json::array({0.0f, 0.0f, 0.0f})},
      {"CapsuleShape", "axis", "y"},
      {"CharacterMover", "stepOffset", 0.3f},
      {"PhysicsWheel", "suspensionDistance", 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.field);
    const ComponentType* t = ComponentRegistry::find(c.type);
    ASSERT_NE(t, nullptr);
    const FieldDesc* f = t->field(c.field);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->defaultValue(), c.defaultValue);
  }
}

// ---------------------------------------------------------------- determinism

// A small scripted scene: boxes tumbling onto each other and the ground, an
// impulse, a kinematic pusher and a walker. Returns every placement.
std::vector<float> runScript() {
  Store store;
  Engine engine(EngineConfig{}, store);
  registerPhysicsComponents();
  engine.setActiveScene(std::make_unique<Scene>(engine, "script", 0));
  Scene& s = *engine.activeScene();
  auto make = [&](const char* name, Vec3 p) -> SceneObject& {
    SceneObject& o = s.createObject(name);
    o.node().setPosition(p);
    return o;
  };
  SceneObject& ground = make("Ground", {0, -0.5f, 0});
  ground.addComponent<BoxShape>().size = {30, 1, 30};
  std::vector<SceneObject*> moving;
  for (int i = 0; i < 6; ++i) {
    SceneObject& o = make(
        "Box", {0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i), 0.2f * static_cast<float>(i)});
    o.node().setRotation(Quat::euler(10.0f * static_cast<float>(i), 5, 0));
    o.addComponent<PhysicsBody>().mass = 1.0f + static_cast<float>(i);
    if (i % 2)
      o.addComponent<SphereShape>().radius = 0.45f;
    else
      o.addComponent<BoxShape>();
    moving.push_back(&o);
  }
  SceneObject& pusher = make("Pusher", {-6, 0.5f, 0});
  pusher.addComponent<PhysicsBody>().isKinematic = true;
  pusher.addComponent<BoxShape>().size = {1, 1, 4};
  SceneObject& walker = make("Walker", {0, 1.05f, -5});
  CharacterMover& mover = walker.addComponent<CharacterMover>();
  moving.push_back(&pusher);
  moving.push_back(&walker);

  for (int f = 0; f < 150; ++f) {
    if (f == 40) moving[1]->getComponent<PhysicsBody>()->addImpulse({2, 3, -1});
    pusher.node().setPosition({-6 + 0.06f * static_cast<float>(f), 0.5f, 0});
    mover.move({0.0f, 0, 0.05f});
    engine.frame(1.0f / 60.0f);
  }
  std::vector<float> out;
  for (SceneObject* o : moving) {
    Vec3 p = o->node().position();
    Quat q = o->node().rotation();
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}

TEST(PhysicsDeterminism, TheSameScriptTwiceGivesBitIdenticalPlacements) {
  const std::vector<float> a = runScript();
  const std::vector<float> b = runScript();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  EXPECT_LT(a[1], 1.0f);  // the first box did fall
}

}  // namespace
}  // namespace haul::phystest
