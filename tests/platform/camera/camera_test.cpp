// Virtual cameras: the highest priority drives the main camera, changes
// blend, rigs follow and look at their targets; screen conversions.
#include "../support/engine_fixture.h"
#include "platform/camera/camera_system.h"
#include "platform/camera/virtual_camera.h"

namespace haul::coretest {
namespace {

class CameraTest : public EngineTest {
 protected:
  void SetUp() override {
    main = &object("main").addComponent<Camera>();
    a = &rig("a", {0, 0, 0}, 10);
    b = &rig("b", {100, 0, 0}, 5);
  }
  VirtualCamera& rig(const std::string& name, Vec3 at, int priority) {
    SceneObject& o = object(name);
    o.node().setPosition(at);
    VirtualCamera& v = o.addComponent<VirtualCamera>();
    v.priority = priority;
    return v;
  }
  float mainX() { return main->node().position().x; }
  Camera* main;
  VirtualCamera *a, *b;
};

TEST_F(CameraTest, HighestPriorityDrivesTheViewAndAChangeBlends) {
  engine->cameras().blendSeconds = 1.0f;
  frames(1);
  EXPECT_EQ(engine->cameras().liveCamera(), a);
  EXPECT_FLOAT_EQ(mainX(), 0);  // the first view is a cut
  EXPECT_FALSE(engine->cameras().blending());

  b->priority = 20;
  frames(30);  // half the blend: smoothstep(0.5) = 0.5
  EXPECT_EQ(engine->cameras().liveCamera(), b);
  EXPECT_TRUE(engine->cameras().blending());
  EXPECT_NEAR(mainX(), 50, 0.5);
  frames(30);
  EXPECT_NEAR(mainX(), 100, 1e-3);
  EXPECT_FALSE(engine->cameras().blending());
}

TEST_F(CameraTest, TiesGoToTheLaterRigAndDisabledRigsDoNotCount) {
  b->priority = 10;
  frames(1);
  EXPECT_EQ(engine->cameras().liveCamera(), b);
  b->setEnabled(false);
  frames(1);
  EXPECT_EQ(engine->cameras().liveCamera(), a);
  a->object().setActive(false);
  frames(1);
  EXPECT_EQ(engine->cameras().liveCamera(), nullptr);
}

TEST_F(CameraTest, RigFollowsAtItsOffsetAndLooksAtItsTarget) {
  SceneObject& truck = object("truck");
  truck.node().setPosition({0, 0, 10});
  a->follow = &truck;
  a->offset = {0, 8, -12};
  a->lookOffset = {0, 0, 0};
  a->fieldOfView = 45;
  frames(1);
  Vec3 p = main->node().position();
  EXPECT_NEAR(p.y, 8, 1e-4);
  EXPECT_NEAR(p.z, -2, 1e-4);
  Vec3 fwd = main->node().forward();
  Vec3 toTarget = Vec3{0, -8, 12} * (1.0f / std::sqrt(64.0f + 144.0f));
  EXPECT_NEAR(fwd.x, toTarget.x, 1e-4);
  EXPECT_NEAR(fwd.y, toTarget.y, 1e-4);
  EXPECT_NEAR(fwd.z, toTarget.z, 1e-4);
  EXPECT_FLOAT_EQ(engine->cameras().view().fovY, 45);
  // The target goes away (at the end of the frame): the rig holds its own place.
  scene().destroy(truck);
  frames(2);
  EXPECT_NEAR(main->node().position().z, 0, 1e-4);
}

TEST_F(CameraTest, ScreenPointsRoundTripThroughTheView) {
  a->node().setPosition({0, 5, -10});
  frames(1);
  Vec3 world{1, 2, 3};
  Vec3 s = engine->cameras().worldToScreenPoint(world);
  Vec3 back = engine->cameras().screenToWorldPoint(s);
  EXPECT_NEAR(back.x, world.x, 1e-3);
  EXPECT_NEAR(back.y, world.y, 1e-3);
  EXPECT_NEAR(back.z, world.z, 1e-3);
  // Straight ahead is the middle of the screen.
  Vec3 centre = engine->cameras().worldToScreenPoint({0, 5, 10});
  EXPECT_NEAR(centre.x, CameraSystem::kScreenWidth / 2, 1e-2);
  EXPECT_NEAR(centre.y, CameraSystem::kScreenHeight / 2, 1e-2);
  EXPECT_NEAR(centre.z, 20, 1e-3);
}

}  // namespace
}  // namespace haul::coretest

namespace haul::coretest {
namespace {

// A scene switch (a level load or a retry) cuts to the new scene's camera
// on its first frame instead of blending from where the old scene's view was.
TEST_F(CameraTest, TheFirstFrameOfANewSceneIsACutToItsOwnCamera) {
  engine->cameras().blendSeconds = 1.0f;
  b->priority = 20;  // the end-of-run view of the old scene is live
  frames(90);
  ASSERT_NEAR(engine->cameras().view().position.x, 100, 1e-3);

  newScene("next", 1);
  SceneObject& o = object("driving");
  o.node().setPosition({-40, 0, 0});
  o.addComponent<VirtualCamera>().priority = 10;
  object("main").addComponent<Camera>();
  frames(1);
  EXPECT_FALSE(engine->cameras().blending());
  EXPECT_NEAR(engine->cameras().view().position.x, -40, 1e-3);
}

}  // namespace
}  // namespace haul::coretest
