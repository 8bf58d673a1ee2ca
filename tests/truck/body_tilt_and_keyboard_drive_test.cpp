// Body tilt from swipes, and the keyboard free drive on a physics body.
#include "core/player_controller.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "support/game_fixture.h"
#include "truck/car_drive.h"
#include "truck/vehicle_rotation.h"

namespace haul::testing {
using S = PlayerController::PlayerState;
namespace {

// Holds a finger down at (500, 900) while playing and turns the body by relative swipes. The press
// gets a frame of its own in SetUp, so the first swipe is measured as movement of a finger already
// down.
class BodyTilt : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameComponents();
    engine.setActiveScene(std::make_unique<Scene>(engine, "tilt", 1));
    Scene& s = *engine.activeScene();
    player = &s.createObject("player").addComponent<PlayerController>();
    SceneObject& body = s.createObject("body");
    tilt = &body.addComponent<VehicleRotation>();
    engine.frame(dt);
    player->playerstate = S::Playing;
    engine.input().setPointerPosition({500, 900});
    engine.input().setPointerDown(true);
    engine.frame(dt);
  }
  // Maps 0..360 to -180..180, so a negative turn reads as -15 and not 345.
  float yaw() {
    float y = tilt->node().localEulerAngles().y;
    return y > 180 ? y - 360 : y;
  }
  void swipe(float dx) {
    Vec2 p = engine.input().pointerPosition();
    engine.input().setPointerPosition({p.x + dx, p.y});
    engine.frame(dt);
  }
  const float dt = 1.0f / 60;
  Store store;
  Engine engine{EngineConfig{}, store};
  PlayerController* player = nullptr;
  VehicleRotation* tilt = nullptr;
};

TEST_F(BodyTilt, ABigSwipeTurnsFifteenDegreesARestEasesBackALiftLevels) {
  swipe(40);
  EXPECT_NEAR(yaw(), 15, 1e-3);
  // 0.5 / 60 is about 0.0083, so 15 degrees shrink to about 14.875; the drop of 0.125 is well
  // above the 0.01 tolerance.
  engine.frame(dt);  // finger resting: slerp 0.5 * dt of the way back
  EXPECT_NEAR(yaw(), 15 * (1 - 0.5f * dt), 0.01);
  // The opposite swipe sets -15 outright instead of subtracting from the current angle.
  swipe(-40);
  EXPECT_NEAR(yaw(), -15, 1e-3);
  engine.input().setPointerDown(false);
  engine.frame(dt);
  EXPECT_NEAR(yaw(), 0, 1e-3);
}

TEST_F(BodyTilt, SmallSwipesNeverTurnAndTheFinishAreaLevels) {
  // The moves add up to 200 pixels, yet each frame's 20 is judged by itself and nothing
  // accumulates.
  for (int i = 0; i < 10; ++i) swipe(20);
  EXPECT_NEAR(yaw(), 0, 1e-3);
  swipe(40);
  player->playerstate = S::PreFinish;
  swipe(40);
  EXPECT_NEAR(yaw(), 0, 1e-3);
}

// A level body is not written again: its models' kept matrices stay valid.
TEST_F(BodyTilt, ALevelBodyIsLeftUntouchedWhileTheFingerRestsAndInTheFinish) {
  struct Case {
    const char* what;
    S state;
    float swipeBefore;  // pixels, one frame, while playing
    bool levels;        // the body is turned and must be levelled once
  } cases[] = {{"resting finger", S::Playing, 0, false},        {"small swipe, then rest", S::Playing, 20, false},
               {"finish area", S::PreFinish, 0, false},         {"finish", S::Finish, 0, false},
               {"finish area, turned", S::PreFinish, 40, true}, {"finish, turned", S::Finish, 40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each case a fresh scene, player and body and repoints the members at them; engine and
    // store carry over. The swipe comes before the state change, since the finish area would level
    // the body instead of turning it.
    SetUp();
    swipe(c.swipeBefore);
    player->playerstate = c.state;
    // The stamp catches a write even when the angle stays the same, which yaw() cannot show. Taken
    // after the swipe, it leaves the swipe's own turn out.
    const uint64_t before = tilt->node().changeStamp();
    engine.frame(dt);
    EXPECT_NEAR(yaw(), 0, 1e-3);
    EXPECT_EQ(tilt->node().changeStamp() != before, c.levels);
    const uint64_t level = tilt->node().changeStamp();
    for (int i = 0; i < 30; ++i) engine.frame(dt);
    EXPECT_EQ(tilt->node().changeStamp(), level) << "stays level without writes";
  }
}

TEST(CarDrive, WAndSTogetherThrustForwardAndSlideIsRemoved) {
  registerGameComponents();
  Store store;
  Engine engine{EngineConfig{}, store};
  engine.setActiveScene(std::make_unique<Scene>(engine, "drive", 1));
  SceneObject& car = engine.activeScene()->createObject("car");
  car.addComponent<BoxShape>();
  PhysicsBody& body = car.addComponent<PhysicsBody>();
  body.setUseGravity(false);
  CarDrive& drive = car.addComponent<CarDrive>();
  drive.speed = 10;
  engine.frame(0.02f);
  // The test never rotates the car, so x is sideways and z forward. Within ten frames, 0.2
  // seconds, the slide must fall from 3 to about zero while thrust builds along z.
  body.setVelocity({3, 0, 0});  // sideways slide
  engine.input().setKey("W", true);
  engine.input().setKey("S", true);
  for (int i = 0; i < 10; ++i) engine.frame(0.02f);
  Vec3 v = body.velocity();
  EXPECT_GT(v.z, 0.5f) << "W wins over S";
  EXPECT_NEAR(v.x, 0, 1e-3) << "the sideways part of the velocity is removed";
}

}  // namespace
}  // namespace haul::testing
