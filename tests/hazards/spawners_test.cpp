// Traffic spawners: the period accumulator, the seeded draws of template and
// waypoint, what each clone is given, and the lane's exit.
#include <cmath>
#include <string>
#include <vector>

#include "hazards/car_inst_exit.h"
#include "hazards/car_instantiate.h"
#include "hazards/car_instantiate_3way.h"
#include "hazards/env_car.h"
#include "hazards/env_car_collider.h"
#include "hazards/hazard_fixture.h"
#include "platform/scenefile/asset_library.h"
#include "platform/util/random.h"

namespace haul::testing {
namespace {

// The templates live in the asset library's scene, not in the played one, so a search of the
// played scene by tag finds only the clones.
class HazardSpawners : public HazardScene {
 protected:
  void SetUp() override {
    HazardScene::SetUp();
    // Some tests call SetUp once per case; without this the list would grow past four and the
    // draws would no longer match it.
    templates.clear();
    for (int i = 0; i < 4; ++i) {
      Scene& lib = engine.assets().templates();
      SceneObject& t = lib.createObject("car" + std::to_string(i));
      t.setTag("Car");
      t.addComponent<EnvCar>();
      t.addComponent<PhysicsBody>().setKinematic(true);
      t.addComponent<BoxShape>();
      SceneObject& col = lib.createObject("armer");
      col.node().setParent(&t.node(), false);
      col.addComponent<EnvCarCollider>();
      templates.push_back(&t);
    }
  }
  CarInstantiate& single(Vec3 at, int direction, int angle) {
    SceneObject& o = scene().createObject("spawner");
    o.node().setPosition(at);
    CarInstantiate& s = o.addComponent<CarInstantiate>();
    s.Cars = templates;
    s.direction = direction;
    s.angle = angle;
    return s;
  }
  CarInstantiate3Way& threeWay(int direction, float angle) {
    SceneObject& o = scene().createObject("spawner3");
    CarInstantiate3Way& s = o.addComponent<CarInstantiate3Way>();
    s.Cars = templates;
    for (int i = 0; i < 3; ++i) {
      SceneObject& w = scene().createObject("way" + std::to_string(i));
      w.node().setPosition({40.0f + 4.0f * static_cast<float>(i), 0, 100});
      s.WayPoints.push_back(&w);
    }
    s.direction = direction;
    s.angle = angle;
    return s;
  }
  // Found afresh on each call. The raw pointers are for immediate use; a car that may be destroyed
  // is kept as a Handle.
  std::vector<SceneObject*> cars() { return scene().findWithTag("Car"); }
  std::vector<Handle<SceneObject>> templates;
};

TEST_F(HazardSpawners, TheFirstCarLeavesOnePeriodAfterTheStartAndThenOnePerPeriod) {
  struct Case {
    const char* kind;
    float period;
  } cases[] = {{"single", 3}, {"three-way", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SetUp();
    if (c.period == 3)
      single({0, 0, 0}, 0, 0);
    else
      threeWay(0, 0);
    // The timer sums float frame times: a period ends within a frame of its time.
    const double t0 = engine.time();
    double first = -1;
    // The 10 s limit ends the loop if no car appears. The time then stays at -1 and fails the
    // lower bound below.
    while (first < 0 && engine.time() < t0 + 10) {
      frame();
      if (!cars().empty()) first = engine.time() - t0;
    }
    EXPECT_GE(first, c.period - 1e-6);
    EXPECT_LE(first, c.period + kDt + 1e-6);
    EXPECT_EQ(cars().size(), 1u);
    // Starting at the first car, this stops two frames before the third is due; the four frames
    // after it cross that moment. With a 3 s period the second car comes after 3 s and the third
    // after 6 s.
    run(2 * c.period - 2 * kDt);
    EXPECT_EQ(cars().size(), 2u);
    run(4 * kDt);
    EXPECT_EQ(cars().size(), 3u);
  }
}

TEST_F(HazardSpawners, AHitchLongerThanThePeriodSpawnsOneCarAndKeepsTheRemainder) {
  CarInstantiate& s = single({0, 0, 0}, 0, 0);
  CarInstantiate3Way& t = threeWay(0, 0);
  frame();
  // The timers are zeroed after the first frame, so that only the hitch itself is counted.
  t.elapsed = 0;
  s.elapsed = 0;
  frame(3.5f);
  EXPECT_EQ(cars().size(), 2u) << "one from each spawner";
  EXPECT_NEAR(s.elapsed, 0.5f, 1e-5);
  // The period here is 1 s, so 3.5 s holds three whole periods. All of them are dropped from the
  // timer, leaving 0.5 rather than 2.5, yet only one car is made for them.
  EXPECT_NEAR(t.elapsed, 0.5f, 1e-5);
}

TEST_F(HazardSpawners, ClonesFollowTheSeededDrawsTemplateFirstThenWaypoint) {
  struct Case {
    uint64_t seed;
    bool threeLanes;
  } cases[] = {{1, false}, {1, true}, {99, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    EngineConfig cfg;
    cfg.seed = c.seed;
    Store own;
    // Each case has an engine of its own, because the seed is fixed in the configuration the
    // engine is built with.
    Engine eng{cfg, own};
    eng.setActiveScene(std::make_unique<Scene>(eng, "spawn", 1));
    std::vector<Handle<SceneObject>> lib;
    for (int i = 0; i < 4; ++i) {
      SceneObject& t = eng.assets().templates().createObject("car" + std::to_string(i));
      t.setTag("Car");
      t.addComponent<EnvCar>();
      SceneObject& col = eng.assets().templates().createObject("armer");
      col.node().setParent(&t.node(), false);
      col.addComponent<EnvCarCollider>();
      lib.push_back(&t);
    }
    Scene& s = *eng.activeScene();
    SceneObject& o = s.createObject("spawner");
    o.node().setPosition({7, 0, 3});
    std::vector<Vec3> lanes = {{-5, 0, 50}, {0, 0, 50}, {5, 0, 50}};
    float period = 3;
    if (c.threeLanes) {
      CarInstantiate3Way& sp = o.addComponent<CarInstantiate3Way>();
      sp.Cars = lib;
      for (Vec3 p : lanes) {
        SceneObject& w = s.createObject("way");
        w.node().setPosition(p);
        sp.WayPoints.push_back(&w);
      }
      sp.direction = 4;
      sp.angle = 180;
      period = 1;
    } else {
      CarInstantiate& sp = o.addComponent<CarInstantiate>();
      sp.Cars = lib;
      sp.direction = 4;
      sp.angle = 180;
    }
    // A twin generator with the engine's seed, which must be asked in the same order as the
    // spawner: first the template, 0 to 3, then the waypoint, 0 to 2. The single spawner draws no
    // waypoint, so neither does the twin. One extra draw anywhere would shift all later
    // expectations.
    Random expect(c.seed);
    for (int n = 0; n < 12; ++n) {
      int index = expect.range(0, 4);
      int w = c.threeLanes ? expect.range(0, 3) : -1;
      eng.frame(period);  // exactly one spawn per frame
      const std::vector<SceneObject*> all = s.findWithTag("Car");
      ASSERT_EQ(all.size(), static_cast<size_t>(n + 1));
      // The search returns the newest car last, so this is the clone made in the current frame.
      SceneObject& clone = *all.back();
      SCOPED_TRACE(n);
      EXPECT_EQ(clone.name(), "car" + std::to_string(index));
      Vec3 at = c.threeLanes ? lanes[static_cast<size_t>(w)] : Vec3{7, 0, 3};
      EXPECT_NEAR(distance(clone.node().position(), at), 0, 1e-4) << "placed this frame, not yet driven";
      EXPECT_NEAR(angleBetween(clone.node().rotation(), Quat::euler(0, 180, 0)), 0, 1e-3);
      EXPECT_EQ(clone.getComponent<EnvCar>()->direction, 4);
      // The clone's collider is armed at the spawn, while the template's own must stay unarmed, as
      // checked after the loop.
      EXPECT_TRUE(clone.getComponentInChildren<EnvCarCollider>()->isAct);
    }
    for (auto& t : lib) EXPECT_FALSE(t->getComponentInChildren<EnvCarCollider>(true)->isAct) << "templates untouched";
  }
}

TEST_F(HazardSpawners, ClonesStandAtTheSpawnWhileTheRunIsOverAndDriveWhilePlaying) {
  single({0, 0, 0}, 1, 90);
  player->playerstate = S::Died;
  // Cars leave at 3, 6 and 9 s; the extra 0.1 s allows for rounding in the timer.
  run(9.1);
  std::vector<SceneObject*> piled = cars();
  ASSERT_EQ(piled.size(), 3u) << "spawning goes on";
  for (SceneObject* c : piled) EXPECT_NEAR(length(c->node().position()), 0, 1e-5) << "piled up at the spawn";
  player->playerstate = S::Playing;
  // The fourth car is due at 12 s, so only the three collected cars matter. One second along code
  // 1 takes each of them to x = 15.
  run(1.0);
  for (SceneObject* c : piled) EXPECT_NEAR(c->node().position().x, 15, 1e-3) << "drives along +X";
}

TEST_F(HazardSpawners, TheExitRemovesCarsAndNothingElse) {
  single({0, 0, 0}, 1, 0);
  trigger("exit", {30, 0, 0}, {0.5f, 4, 8}).addComponent<CarInstExit>();
  SceneObject& look = mover("look", "FollowBox", {30, 0, 0});
  run(3.0 + kDt);
  ASSERT_EQ(cars().size(), 1u);
  // A handle, because the object is gone by the time it is tested and a plain pointer would
  // dangle.
  Handle<SceneObject> first = cars()[0];
  run(2.1);
  EXPECT_FALSE(first) << "destroyed at 30 units, 2 s after leaving";
  EXPECT_TRUE(look.activeSelf());
  EXPECT_FALSE(look.isPendingDestroy());
}

TEST_F(HazardSpawners, AMissingTemplateSpawnsNothingForItsDraws) {
  CarInstantiate& s = single({0, 0, 0}, 0, 0);
  // The list now has a usable template at 0, an empty reference at 1 and nothing at 2 and 3.
  s.Cars.resize(2);
  s.Cars[1].reset();
  Random expect(1);
  size_t want = 0;
  for (int n = 0; n < 20; ++n) {
    // The draw still covers four indices, however short the list is, and a draw that finds no
    // template is used up all the same. The count of zeros from the twin is therefore the number
    // of cars.
    want += expect.range(0, 4) == 0;
    frame(3.0f);
  }
  EXPECT_EQ(cars().size(), want);
  // Together with the next line this makes sure that the seed produced both outcomes; otherwise
  // the equality above would prove little.
  EXPECT_GT(want, 0u);
  EXPECT_LT(want, 20u);
}

}  // namespace
}  // namespace haul::testing
