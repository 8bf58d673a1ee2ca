// The railway crossing: the bell ahead, the start trigger and its signs, and
// the train's ever slower approach to its target X on one tween per frame.
#include <cmath>

#include "hazards/hazard_fixture.h"
#include "hazards/train.h"
#include "hazards/train_alert.h"
#include "hazards/train_point.h"
#include "platform/animation/animator.h"
#include "platform/tween/tween_service.h"

namespace haul::testing {
namespace {

// The pieces lie along the truck's path: the look-ahead object waits at z = -40, the bell is at 10
// and the start trigger at 30. The train runs across it on X at z = 40.
class HazardRailway : public HazardScene {
 protected:
  void SetUp() override {
    HazardScene::SetUp();
    trainObj = &scene().createObject("train");
    trainObj->node().setPosition({-80, 1, 40});
    train = &trainObj->addComponent<Train>();
    // For a train, direction is the X coordinate to reach, not an axis code as it is for cars:
    // from -80 to 80 is a way of 160 units.
    train->direction = 80;
    SceneObject& point = trigger("point", {0, 0, 30});
    start = &point.addComponent<TrainPoint>();
    start->Train = trainObj;
    for (int i = 0; i < 2; ++i) {
      SceneObject& sign = scene().createObject("sign" + std::to_string(i));
      SceneObject& lamp = scene().createObject("lamp" + std::to_string(i));
      lamp.node().setParent(&sign.node(), false);
      signs[i] = &lamp.addComponent<Animator>();  // the first animator below the sign
      // The list takes the sign, while the animator sits on its child lamp, so lighting a sign has
      // to search below it.
      start->RRSigns.push_back(&sign);
    }
    trigger("alert", {0, 0, 10}).addComponent<TrainAlert>();
    look = &mover("look", "FollowBox", {0, 0, -40});
  }
  SceneObject* trainObj = nullptr;
  Train* train = nullptr;
  TrainPoint* start = nullptr;
  Animator* signs[2] = {};
  SceneObject* look = nullptr;
};

TEST_F(HazardRailway, TheBellRingsForTheLookAheadObjectAndTheTrainWaitsForTheTruck) {
  frame();
  sounds();
  look->node().setPosition({0, 0, 10});
  frame(0.02f);
  EXPECT_EQ(count(sounds(), "audio1", 0.7f), 1);
  moveTruck({0, 0, 10});
  frame(0.02f);
  EXPECT_EQ(sounds().size(), 0u) << "the truck does not ring the bell";
  look->node().setPosition({0, 0, 30});
  run(0.5);
  EXPECT_FALSE(train->isAct) << "the look-ahead object does not start the train";
  EXPECT_FLOAT_EQ(trainObj->node().position().x, -80);
  // The look-ahead object has left the bell for the start trigger in between, so this is a fresh
  // entry and must ring a second time.
  look->node().setPosition({0, 0, 10});
  frame(0.02f);
  EXPECT_EQ(count(sounds(), "audio1", 0.7f), 1) << "every entry rings again";

  moveTruck({0, 0, 30});
  frame(0.02f);
  EXPECT_TRUE(train->isAct);
  EXPECT_TRUE(signs[0]->getBool("isLight"));
  EXPECT_TRUE(signs[1]->getBool("isLight"));
  run(1.0);
  EXPECT_GT(trainObj->node().position().x, -80);
}

TEST_F(HazardRailway, ASecondTruckEntryChangesNothing) {
  frame();
  moveTruck({0, 0, 30});
  frame();
  ASSERT_TRUE(train->isAct);
  run(1.0);
  // Tweens live for 20 s, so none runs out during this short test and the count can only grow by
  // the frames that follow.
  int tweensBefore = engine.tweens().countFor(*trainObj);
  moveTruck(kParked);
  frame();
  // The truck left the trigger for a frame, so this is a real second entry. Two frames may add two
  // tweens; a restarted train would add more.
  moveTruck({0, 0, 30});
  frame();
  EXPECT_TRUE(train->isAct);
  EXPECT_TRUE(signs[0]->getBool("isLight") && signs[1]->getBool("isLight"));
  EXPECT_EQ(engine.tweens().countFor(*trainObj), tweensBefore + 2) << "still one tween per frame";
}

// The cases approach the target from below, from above and from the target itself, where the
// distance is 0.
TEST_F(HazardRailway, TheTrainCoversAFixedShareOfTheRemainingWayAndKeeps1200TweensAlive) {
  struct Case {
    float startX, target;
  } cases[] = {{-80, 80}, {30, -10}, {50, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startX);
    SetUp();
    trainObj->node().setPosition({c.startX, 1, 40});
    train->direction = c.target;
    // Set directly, so the 1200 frames are counted from a known start without a truck or trigger.
    train->isAct = true;
    const float distance = std::fabs(c.target - c.startX);
    // An infinite previous step lets the first frame pass the comparison, whatever its length.
    float lastX = c.startX, lastStep = INFINITY;
    bool slowing = true, overshoot = false;
    for (int i = 0; i < 1200; ++i) {
      frame();
      float x = trainObj->node().position().x;
      float stepLen = std::fabs(x - lastX);
      if (distance > 0 && stepLen >= lastStep) slowing = false;
      // The product turns negative once the train is past its target, in either direction. Going
      // from -80 to 80, x = 81 gives -1 * 160.
      if ((c.target - x) * (c.target - c.startX) < 0) overshoot = true;
      lastStep = stepLen;
      lastX = x;
      // Index 599 is the 600th frame, 10 s in. For the 160-unit way about 58.9 units should be
      // left, give or take 1.6.
      if (i == 599) {
        // Each frame's new 20-s out-quad tween covers about dt / 10 of the
        // remaining way: after 10 s about e^-1 of it is left.
        EXPECT_NEAR(std::fabs(c.target - x), distance * std::exp(-1.0f), distance * 0.01f + 1e-4f);
      }
    }
    Vec3 p = trainObj->node().position();
    EXPECT_TRUE(slowing) << "every frame's step is shorter than the one before";
    EXPECT_FALSE(overshoot);
    EXPECT_FLOAT_EQ(p.y, 1) << "only X moves";
    EXPECT_FLOAT_EQ(p.z, 40);
    if (distance == 0) {
      EXPECT_FLOAT_EQ(p.x, c.target) << "a train at its target stays put";
    }
    // The oldest tween ends right at the 20 s mark, so it may or may not still be counted; hence
    // the tolerance of one.
    EXPECT_NEAR(engine.tweens().countFor(*trainObj), 1200, 1) << "20 s of tweens at 60 frames per second";
  }
}

TEST_F(HazardRailway, ASignListShorterThanTwoLightsWhatItHas) {
  // The second sign stays in the scene and only its list entry goes, so its lamp can be checked to
  // remain dark.
  start->RRSigns.resize(1);
  frame();
  moveTruck({0, 0, 30});
  frame();
  EXPECT_TRUE(train->isAct);
  EXPECT_TRUE(signs[0]->getBool("isLight"));
  EXPECT_FALSE(signs[1]->getBool("isLight"));
}

}  // namespace
}  // namespace haul::testing
