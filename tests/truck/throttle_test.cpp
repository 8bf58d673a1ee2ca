// Throttle and brakes: the step cadence, the lamps, the brake sound lock,
// steering from the swipe, and the gauge.
#include "core/game_manager.h"
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "core/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/path/road_path.h"
#include "platform/physics/physics_wheel.h"
#include "platform/render/mesh_renderer.h"
#include "support/game_fixture.h"
#include "truck/car_controller.h"

namespace haul::testing {
using S = PlayerController::PlayerState;
namespace {

// Drives CarController with simulated touch and checks speed, lamp colour, brake sounds, steering
// and the Fill value. The fixture builds one scene with a straight road 1000 long, a sound object,
// a truck and a tagged lamp, runs a single frame and then sets the state to Playing. Tests press
// or lift the pointer, step the engine in frames of 1/60 s, and read back components, store values
// and audio events. The last test exercises copyWheelPose on its own objects and needs no touch.
class Throttle : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameComponents();
    engine.setActiveScene(std::make_unique<Scene>(engine, "road", 1));
    Scene& s = *engine.activeScene();
    SceneObject& road = s.createObject("road");
    road.addComponent<RoadPath>().setAnchors({{0, 0, 0}, {0, 0, 1000}});
    SceneObject& sound = s.createObject("sound");
    sound.addComponent<SoundManager>().audio3 = "audio3";
    SceneObject& truck = s.createObject("truck");
    follower = &truck.addComponent<PathFollower>();
    follower->roadPath = road.getComponent<RoadPath>();
    follower->setSpeed(0);
    player = &truck.addComponent<PlayerController>();
    car = &truck.addComponent<CarController>();
    SceneObject& lamp = s.createObject("lamp");
    lamp.setTag("breakeLamp");
    lampRenderer = &lamp.addComponent<MeshRenderer>();
    // PlayerController resets its run values on its first frame, so that reset is over before the
    // state becomes Playing.
    engine.frame(dt);
    player->playerstate = S::Playing;
  }
  // Draining empties the event list, so each call counts the brake clips since the previous drain;
  // tests also call it just to discard earlier sounds.
  int brakeSounds() {
    int n = 0;
    for (auto& e : engine.audio().drain()) n += e.clip == "audio3";
    return n;
  }
  void hold(int frames) {
    engine.input().setPointerDown(true);
    for (int i = 0; i < frames; ++i) engine.frame(dt);
  }
  void lift(int frames) {
    engine.input().setPointerDown(false);
    for (int i = 0; i < frames; ++i) engine.frame(dt);
  }
  const float dt = 1.0f / 60;
  // Declared ahead of engine, which is constructed with it: members are destroyed in reverse
  // order, so the store outlives the engine.
  Store store;
  Engine engine{EngineConfig{}, store};
  PathFollower* follower = nullptr;
  PlayerController* player = nullptr;
  CarController* car = nullptr;
  MeshRenderer* lampRenderer = nullptr;
};

TEST_F(Throttle, HoldingFromStandstillReachesTwentyFiveAboutPointEightSecondsLater) {
  int frames = 0;
  engine.input().setPointerDown(true);
  while (follower->speed() < 25 && frames < 120) {
    engine.frame(dt);
    ++frames;
    // Frame 11 ends at 11/60 = 0.183 s, just before the first step is due.
    if (frames == 11) {
      EXPECT_EQ(car->breakForce, 0) << "no step in the first 0.2 s";
    }
  }
  // The tolerance admits 45 to 51 frames (0.75 s to 0.85 s); a truck that never reaches 25 leaves
  // the loop at 2 s and fails here.
  EXPECT_NEAR(static_cast<float>(frames) * dt, 0.8, 0.06);
  hold(120);
  EXPECT_FLOAT_EQ(follower->speed(), 25) << "the cap holds while the finger stays down";
  EXPECT_EQ(lampRenderer->color(), Color::black());
}

TEST_F(Throttle, LiftingPlaysTheBrakeOnceTurnsTheLampsRedAndStops) {
  // 70 frames are 1.17 s, longer than the 0.8 s to full speed, so braking starts from 25.
  hold(70);
  brakeSounds();
  lift(1);
  EXPECT_EQ(brakeSounds(), 1);
  EXPECT_EQ(store.getInt("breakeSound"), 1);
  lift(40);
  EXPECT_EQ(lampRenderer->color(), Color::red());
  EXPECT_FLOAT_EQ(follower->speed(), 0);
  EXPECT_EQ(brakeSounds(), 0);
}

TEST_F(Throttle, TwoLiftsWithinOneSecondPlayTheBrakeOnce) {
  hold(30);
  brakeSounds();
  // The two lifts start 20 frames, or 0.33 s, apart, inside the one-second lock, so the second
  // stays silent.
  lift(10);
  hold(10);
  lift(10);
  EXPECT_EQ(brakeSounds(), 1);
  // With the 10 frames before, the pointer has been up for 80 frames, 1.33 s, so the next lift can
  // sound again.
  lift(70);
  EXPECT_EQ(store.getInt("breakeSound"), 0) << "released one second after the last lift";
  hold(5);
  lift(2);
  EXPECT_EQ(brakeSounds(), 1);
}

TEST_F(Throttle, SwipeSteersTheFrontWheelsAndAStillFingerStraightens) {
  engine.input().setPointerPosition({500, 900});
  // The touch has to begin before the move, so that going from 500 to 540 counts as a swipe of 40.
  hold(2);
  engine.input().setPointerPosition({540, 900});
  engine.frame(dt);
  EXPECT_FLOAT_EQ(car->currentSteerAngle, 15);
  engine.frame(dt);
  EXPECT_FLOAT_EQ(car->currentSteerAngle, 0);
}

TEST_F(Throttle, FillIsClampedAtTheStartOfTheNextPlayingFrame) {
  store.setFloat("Fill", 1.2f);
  engine.frame(dt);
  EXPECT_FLOAT_EQ(store.getFloat("Fill"), 1.0f);
}

TEST_F(Throttle, OutsidePlayingNothingButSteeringActs) {
  hold(60);
  player->playerstate = S::Prepare;
  // A one-second hold is past the time to full speed, so the accumulator is at least 5000 and the
  // last check expects 5000 / 200 = 25.
  float kept = car->breakForce;
  follower->setSpeed(0);
  lift(60);
  EXPECT_EQ(car->breakForce, kept);
  EXPECT_EQ(follower->speed(), 0);
  player->playerstate = S::Playing;
  engine.frame(dt);
  EXPECT_FLOAT_EQ(follower->speed(), std::min(kept, 5000.0f) / 200) << "speed comes back from the kept accumulator";
}

// A wheel's visible model takes the physics wheel's world pose: the very
// values a world position then a world rotation would store, under a
// turned, scaled parent or at the root; a model already in place is not
// written again (its change stamp stays).
TEST_F(Throttle, WheelModelsTakeTheWheelsWorldPoseAndStayUntouchedWhenInPlace) {
  Scene& s = *engine.activeScene();
  SceneObject& body = s.createObject("body");
  body.node().setPosition({3, 1, -2});
  body.node().setRotation(Quat::euler(5, 40, -10));
  SceneObject& wheelObject = s.createObject("wheel");
  wheelObject.node().setParent(&body.node(), false);
  wheelObject.node().setLocalPosition({0.9f, -0.4f, 1.3f});
  PhysicsWheel& wheel = wheelObject.addComponent<PhysicsWheel>();
  wheel.steerAngle = 12;
  SceneObject& frame = s.createObject("frame");
  frame.node().setPosition({-1, 2, 7});
  frame.node().setRotation(Quat::euler(0, -70, 20));
  frame.node().setLocalScale({1.5f, 0.5f, 2});
  for (Node* parent : {&frame.node(), static_cast<Node*>(nullptr)}) {
    SCOPED_TRACE(parent ? "under a parent" : "at the root");
    SceneObject& model = s.createObject("model");
    SceneObject& twin = s.createObject("twin");
    model.node().setParent(parent, false);
    twin.node().setParent(parent, false);
    copyWheelPose(&wheel, &model);
    Vec3 p;
    Quat r;
    wheel.worldPose(p, r);
    twin.node().setPosition(p);
    twin.node().setRotation(r);
    // Takes the seven local floats for an exact comparison, so a pose that is merely close fails.
    auto bits = [](const Node& n) {
      const Vec3 lp = n.localPosition();
      const Quat lr = n.localRotation();
      return std::vector<float>{lp.x, lp.y, lp.z, lr.x, lr.y, lr.z, lr.w};
    };
    EXPECT_EQ(bits(model.node()), bits(twin.node()));
    const uint64_t stamp = model.node().changeStamp();
    copyWheelPose(&wheel, &model);
    EXPECT_EQ(model.node().changeStamp(), stamp) << "nothing moved: no write";
    // Goes from 12 to -12 in the first pass and back to 12 in the second, so both passes have a
    // real change to write.
    wheel.steerAngle = -wheel.steerAngle;
    copyWheelPose(&wheel, &model);
    EXPECT_NE(model.node().changeStamp(), stamp) << "the wheel turned";
  }
}

}  // namespace
}  // namespace haul::testing
