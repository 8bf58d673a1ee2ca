// The delivery truck built in code for tests that need a small scene rather
// than a level: a kinematic body with a solid box, tagged "Truck", with its
// PlayerController; on request a road with a path follower, the cargo stack
// under the truck and the stack balance.
//
//   TruckScene t = TruckSceneBuilder(scene).at({0, 0, -50}).withStack().build();
#pragma once

#include <string>

#include "cargo/cargo_point.h"
#include "core/keys.h"
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "platform/object/scene.h"
#include "platform/path/road_path.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"

namespace haul::testing {

struct TruckScene {
  SceneObject* truck = nullptr;
  PlayerController* player = nullptr;
  PathFollower* follower = nullptr;  // withFollower / onRoad
  SceneObject* road = nullptr;       // onRoad
  SceneObject* stack = nullptr;      // withStack
  SceneObject* balance = nullptr;    // withBalance
};

class TruckSceneBuilder {
 public:
  explicit TruckSceneBuilder(Scene& scene) : scene_(scene) {}

  TruckSceneBuilder& at(Vec3 position) {
    position_ = position;
    return *this;
  }
  TruckSceneBuilder& boxSize(Vec3 size) {
    boxSize_ = size;
    return *this;
  }
  // A path follower on the truck (speed 0), added after the PlayerController.
  TruckSceneBuilder& withFollower() {
    follower_ = true;
    return *this;
  }
  // A straight road of `length` along +z and a follower on it (speed 0,
  // stopping at the end), added before the PlayerController.
  TruckSceneBuilder& onRoad(float length) {
    roadLength_ = length;
    return *this;
  }
  // The stack under the truck at `local`: with a CargoPoint, and with a body
  // (no gravity) when `body` is set.
  TruckSceneBuilder& withStack(Vec3 local = {0, 0, 0}, bool cargoPoint = true, bool body = false) {
    stack_ = true;
    stackLocal_ = local;
    stackCargoPoint_ = cargoPoint;
    stackBody_ = body;
    return *this;
  }
  // The stack balance: a body at `at`, with or without gravity.
  TruckSceneBuilder& withBalance(Vec3 at = {0, 0, 0}, bool gravity = true) {
    balance_ = true;
    balanceAt_ = at;
    balanceGravity_ = gravity;
    return *this;
  }
  // Links the stack and the balance into the PlayerController.
  TruckSceneBuilder& linked() {
    linked_ = true;
    return *this;
  }

  TruckScene build() {
    TruckScene t;
    if (roadLength_ > 0) {
      t.road = &scene_.createObject("road");
      t.road->addComponent<RoadPath>().setAnchors({{0, 0, 0}, {0, 0, roadLength_}});
    }
    t.truck = &scene_.createObject("truck");
    t.truck->setTag(tags::Truck);
    t.truck->node().setPosition(position_);
    if (t.road) {
      t.follower = &t.truck->addComponent<PathFollower>();
      t.follower->roadPath = t.road->getComponent<RoadPath>();
      t.follower->setSpeed(0);
      t.follower->endOfPathInstruction = EndOfPathInstruction::Stop;
    }
    t.player = &t.truck->addComponent<PlayerController>();
    if (follower_ && !t.follower) t.follower = &t.truck->addComponent<PathFollower>();
    t.truck->addComponent<PhysicsBody>().setKinematic(true);
    t.truck->addComponent<BoxShape>().size = boxSize_;
    if (stack_) {
      t.stack = &scene_.createObject("stack");
      t.stack->node().setParent(&t.truck->node(), false);
      t.stack->node().setLocalPosition(stackLocal_);
      if (stackCargoPoint_) t.stack->addComponent<CargoPoint>();
      if (stackBody_) t.stack->addComponent<PhysicsBody>().setUseGravity(false);
    }
    if (balance_) {
      t.balance = &scene_.createObject("balance");
      t.balance->node().setPosition(balanceAt_);
      PhysicsBody& b = t.balance->addComponent<PhysicsBody>();
      if (!balanceGravity_) b.setUseGravity(false);
    }
    if (linked_) {
      t.player->CargoPoint = t.stack;
      t.player->StackBalance = t.balance;
    }
    return t;
  }

 private:
  Scene& scene_;
  Vec3 position_{0, 0, 0};
  Vec3 boxSize_{1, 1, 1};
  bool follower_ = false;
  float roadLength_ = 0;
  bool stack_ = false, stackCargoPoint_ = true, stackBody_ = false;
  Vec3 stackLocal_{0, 0, 0};
  bool balance_ = false, balanceGravity_ = true;
  Vec3 balanceAt_{0, 0, 0};
  bool linked_ = false;
};

}  // namespace haul::testing
