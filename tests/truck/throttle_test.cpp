// Throttle and brakes: the step cadence, the lamps, the brake sound lock,
// steering from the swipe, and the gauge.
#include "core/game_manager.h"
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "core/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/path/road_path.h"
#include "platform/render/mesh_renderer.h"
#include "support/game_fixture.h"
#include "truck/car_controller.h"

namespace haul::testing {
using S = PlayerController::PlayerState;
namespace {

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
    follower->speed = 0;
    player = &truck.addComponent<PlayerController>();
    car = &truck.addComponent<CarController>();
    SceneObject& lamp = s.createObject("lamp");
    lamp.setTag("breakeLamp");
    lampRenderer = &lamp.addComponent<MeshRenderer>();
    engine.frame(dt);
    player->playerstate = S::Playing;
  }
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
  while (follower->speed < 25 && frames < 120) {
    engine.frame(dt);
    ++frames;
    if (frames == 11) {
      EXPECT_EQ(car->breakForce, 0) << "no step in the first 0.2 s";
    }
  }
  EXPECT_NEAR(static_cast<float>(frames) * dt, 0.8, 0.06);
  hold(120);
  EXPECT_FLOAT_EQ(follower->speed, 25) << "the cap holds while the finger stays down";
  EXPECT_EQ(lampRenderer->color(), Color::black());
}

TEST_F(Throttle, LiftingPlaysTheBrakeOnceTurnsTheLampsRedAndStops) {
  hold(70);
  brakeSounds();
  lift(1);
  EXPECT_EQ(brakeSounds(), 1);
  EXPECT_EQ(store.getInt("breakeSound"), 1);
  lift(40);
  EXPECT_EQ(lampRenderer->color(), Color::red());
  EXPECT_FLOAT_EQ(follower->speed, 0);
  EXPECT_EQ(brakeSounds(), 0);
}

TEST_F(Throttle, TwoLiftsWithinOneSecondPlayTheBrakeOnce) {
  hold(30);
  brakeSounds();
  lift(10);
  hold(10);
  lift(10);
  EXPECT_EQ(brakeSounds(), 1);
  lift(70);
  EXPECT_EQ(store.getInt("breakeSound"), 0) << "released one second after the last lift";
  hold(5);
  lift(2);
  EXPECT_EQ(brakeSounds(), 1);
}

TEST_F(Throttle, SwipeSteersTheFrontWheelsAndAStillFingerStraightens) {
  engine.input().setPointerPosition({500, 900});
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
  float kept = car->breakForce;
  follower->speed = 0;
  lift(60);
  EXPECT_EQ(car->breakForce, kept);
  EXPECT_EQ(follower->speed, 0);
  player->playerstate = S::Playing;
  engine.frame(dt);
  EXPECT_FLOAT_EQ(follower->speed, std::min(kept, 5000.0f) / 200) << "speed comes back from the kept accumulator";
}

}  // namespace
}  // namespace haul::testing
