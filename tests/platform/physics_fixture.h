// Shared by the physics tests: an engine with an empty active scene, helpers
// to build shapes and bodies, and a component that logs physics reports.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/frame/engine.h"
#include "platform/object/component_type.h"
#include "platform/object/scene.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/register_physics.h"
#include "platform/physics/sphere_shape.h"
#include "platform/store/store.h"

namespace haul::phystest {

using Lines = std::vector<std::string>;

// Logs every report as "<frame> <kind> <other object's name>" into `out`,
// which outlives the component (tests read it after a destroy).
class ReportLog : public Component {
  HAUL_COMPONENT(ReportLog)
 public:
  std::shared_ptr<Lines> out = std::make_shared<Lines>();
  void onTriggerEnter(Shape& o) override { add("enter", o); }
  void onTriggerStay(Shape& o) override { add("stay", o); }
  void onTriggerExit(Shape& o) override { add("exit", o); }
  void onCollisionEnter(Shape& o) override { add("hit", o); }

 private:
  void add(const char* what, Shape& o) {
    out->push_back(std::to_string(engine().frameCount()) + " " + what + " " + o.object().name());
  }
};

// "<frame> <kind> <name>" for building expectations.
inline std::string line(uint64_t frame, const char* kind, const std::string& name) {
  return std::to_string(frame) + " " + kind + " " + name;
}

class PhysicsFixture : public ::testing::Test {
 public:
  PhysicsFixture() {
    registerPhysicsComponents();
    engine_.setActiveScene(std::make_unique<Scene>(engine_, "physics", 0));
  }

  Scene& scene() { return *engine_.activeScene(); }
  PhysicsWorld& physics() { return engine_.physics(); }
  // Frames of 0.02 s: one physics step each.
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_.frame(0.02f);
  }
  SceneObject& make(const std::string& name, Vec3 pos, SceneObject* parent = nullptr) {
    SceneObject& o = scene().createObject(name);
    if (parent) o.node().setParent(&parent->node(), false);
    o.node().setLocalPosition(pos);
    return o;
  }
  BoxShape& box(SceneObject& o, Vec3 size, bool trigger = false) {
    auto& b = o.addComponent<BoxShape>();
    b.size = size;
    b.isTrigger = trigger;
    return b;
  }
  PhysicsBody& body(SceneObject& o, bool kinematic, bool gravity = true, float mass = 1.0f) {
    auto& b = o.addComponent<PhysicsBody>();
    b.isKinematic = kinematic;
    b.useGravity = gravity;
    b.mass = mass;
    return b;
  }
  // Adds a ReportLog to o and returns its lines.
  std::shared_ptr<Lines> log(SceneObject& o) { return o.addComponent<ReportLog>().out; }
  uint64_t frameNo() const { return engine_.frameCount(); }
  // A fresh, empty active scene.
  void resetScene() { engine_.setActiveScene(std::make_unique<Scene>(engine_, "physics", 0)); }

  Store store_;
  Engine engine_{EngineConfig{}, store_};
};

}  // namespace haul::phystest
