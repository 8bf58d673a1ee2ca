// The scene's run state (`playerstate`) and idle-road stage (`stageLevel`),
// and, on the truck, the truck's own behaviour: velocity cap, speed
// read-out, finish-area steering, the end-of-run stop and the reactions to
// tagged trigger volumes along the road. Every level scene holds exactly one.
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class PathFollower;
class PhysicsBody;

class PlayerController : public Component {
  HAUL_COMPONENT(PlayerController)
 public:
  enum class PlayerState {
    Prepare = 0,
    Playing = 1,
    Died = 2,
    PreFinish = 3,
    AfterFinish = 4,
    Finish = 5,
    Final = 6,
    Ads = 7
  };
  enum class StageLevel { Level01 = 0, Level02 = 1, Level03 = 2, Level04 = 3, Level05 = 4 };

  PlayerState playerstate = PlayerState::Prepare;
  StageLevel stageLevel = StageLevel::Level01;
  int cargoCount = 12;
  Handle<PhysicsBody> rb;
  Handle<PathFollower> pathFollower;
  float vMil = 0;
  Handle<SceneObject> mValue;
  Handle<SceneObject> CargoPoint;
  Handle<SceneObject> StackBalance;
  bool isHold = false;
  // Set when a speed radar ended the run (before anything else did), so the
  // game-over panel can say why the run ended.
  bool caughtSpeeding = false;

  // Miles per hour per path unit per second (one unit is one metre).
  static constexpr float kMphPerMetrePerSecond = 2.23694f;

  void start() override;
  void fixedUpdate() override;
  void update() override;
  void onDestroy() override;
  void onTriggerEnter(Shape& other) override;

  bool isRunOver() const {
    return playerstate == PlayerState::Died || playerstate == PlayerState::Finish || playerstate == PlayerState::Final;
  }

 private:
  void killTruckTweens();
  // The truck's tweens are killed once each time the run becomes over: the
  // kill walks every live tween (a train keeps about 1,200), and no tween on
  // the truck or its direct children starts after the run ended.
  bool truckTweensKilled_ = false;
  Routine dieAfter(float seconds);
  Routine finishAfter(float seconds);
};

}  // namespace haul
