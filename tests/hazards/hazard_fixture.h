// A small delivery scene built in code for the hazard tests: a sound manager,
// the truck (kinematic body, solid box, tag "Truck") with its cargo point and
// stack balance, and helpers to place triggers, load cargo and run frames.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cargo/cargo.h"
#include "core/player_controller.h"
#include "core/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "support/game_fixture.h"
#include "support/run_for.h"
#include "support/truck_scene.h"

namespace haul::testing {

using S = PlayerController::PlayerState;

class HazardScene : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60;

  void SetUp() override {
    registerGameComponents();
    engine.setActiveScene(std::make_unique<Scene>(engine, "hazards", 1));
    Scene& s = scene();
    SoundManager& sm = s.createObject("sound").addComponent<SoundManager>();
    sm.audio1 = "audio1";
    sm.audio2 = "audio2";
    sm.audio4 = "audio4";
    TruckScene t = TruckSceneBuilder(s)
                       .at(kParked)
                       .boxSize({2, 2, 4})
                       .withStack({0, 3, 0}, false, true)
                       .withBalance({0, -100, 0})
                       .linked()
                       .build();
    truck = t.truck;
    player = t.player;
    stack = t.stack;
    balance = t.balance;
  }

  Scene& scene() { return *engine.activeScene(); }

  // A body-less trigger box at `at`, tagged `tag` when given.
  SceneObject& trigger(const std::string& name, Vec3 at, Vec3 size = {8, 4, 0.5f}) {
    SceneObject& o = scene().createObject(name);
    o.node().setPosition(at);
    BoxShape& b = o.addComponent<BoxShape>();
    b.size = size;
    b.isTrigger = true;
    return o;
  }
  // A kinematic object with a solid box and a tag (the look-ahead object, a car).
  SceneObject& mover(const std::string& name, const std::string& tag, Vec3 at) {
    SceneObject& o = scene().createObject(name);
    o.setTag(tag);
    o.node().setPosition(at);
    o.addComponent<PhysicsBody>().setKinematic(true);
    o.addComponent<BoxShape>();
    return o;
  }
  // n boxes stacked on the truck, as the loading area leaves them.
  std::vector<SceneObject*> loadCargo(int n) {
    std::vector<SceneObject*> out;
    for (int i = 0; i < n; ++i) {
      SceneObject& b = scene().createObject("box" + std::to_string(i));
      b.node().setParent(&stack->node(), false);
      b.node().setLocalPosition({0, 1.5f * static_cast<float>(i), 0});
      b.setTag("CargoOnTruck");
      BoxShape& shape = b.addComponent<BoxShape>();
      shape.size = {1, 1, 1};
      shape.isTrigger = true;
      Cargo::rideOnTruck(b);
      out.push_back(&b);
    }
    return out;
  }
  void moveTruck(Vec3 p) { truck->node().setPosition(p); }
  void frame(float dt = kDt) { engine.frame(dt); }
  void run(double seconds) { runFor(engine, seconds, kDt); }
  // Sound events since the last call.
  std::vector<SoundEvent> sounds() { return engine.audio().drain(); }
  int count(const std::vector<SoundEvent>& events, const std::string& clip, float volume) {
    int n = 0;
    for (auto& e : events) n += e.clip == clip && e.volume == volume;
    return n;
  }

  static constexpr Vec3 kParked{0, 0, -50};
  Store store;
  Engine engine{EngineConfig{}, store};
  SceneObject* truck = nullptr;
  SceneObject* stack = nullptr;
  SceneObject* balance = nullptr;
  PlayerController* player = nullptr;
};

}  // namespace haul::testing
