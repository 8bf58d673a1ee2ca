// Shared by the engine-core tests: an engine on an in-memory store with an
// empty active scene, and test components that record their callbacks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame/engine.h"
#include "platform/object/component_type.h"
#include "platform/object/scene.h"
#include "platform/routine/routine.h"
#include "platform/store/store.h"

namespace haul::coretest {

// Everything the probes saw, in order, as "label.callback".
std::vector<std::string>& trace();
// Appends one entry (tests and hooks use it for their own marks).
void mark(const std::string& entry);
// Entries of trace() that start with `prefix`, in order.
std::vector<std::string> traceOf(const std::string& prefix);

// Records every callback as "<label>.<callback>" (label defaults to the
// object's name). Hooks let a test act inside a callback.
class TraceProbe : public Component {
  HAUL_COMPONENT(TraceProbe)
 public:
  std::string label;
  std::function<void(TraceProbe&)> onAwakeHook, onStartHook, onUpdateHook, onFixedHook, onLateHook, onDestroyHook;
  int updates = 0, fixedUpdates = 0, lateUpdates = 0, destroys = 0;

  void awake() override;
  void onEnable() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;
  void lateUpdate() override;
  void onDisable() override;
  void onDestroy() override;

  std::string who() const { return label.empty() ? object().name() : label; }
  void note(const char* what) const { mark(who() + "." + what); }
};

// A component with no per-frame callbacks; only lifecycle ones are recorded.
class QuietProbe : public Component {
  HAUL_COMPONENT(QuietProbe)
 public:
  void awake() override { mark(object().name() + ".awake"); }
  void onDestroy() override { mark(object().name() + ".onDestroy"); }
};

enum class Mood { Calm, Busy, Asleep };

// One field of every supported type and two operations, for scene files,
// cloning and click bindings.
class FieldProbe : public Component {
  HAUL_COMPONENT(FieldProbe)
 public:
  int count = 3;
  float speed = 1.5f;
  bool flag = false;
  std::string words = "none";
  Vec3 offset{1, 2, 3};
  Color tint = Color::white();
  Mood mood = Mood::Calm;
  Handle<SceneObject> target;
  Handle<TraceProbe> probe;
  std::vector<Handle<SceneObject>> items;
  std::vector<int> numbers;

  int pokes = 0;
  void poke() { ++pokes; }
  void add(int v) { count += v; }
};

// Registers the test component types (scene files find them by name).
void registerTestComponents();

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;

  Scene& scene() { return *engine->activeScene(); }
  // A fresh empty active scene (the old one is destroyed).
  Scene& newScene(const std::string& name = "t", int index = 0);
  // Runs n frames of dt seconds.
  void frames(int n, float dt = 1.0f / 60.0f);
  SceneObject& object(const std::string& name) { return scene().createObject(name); }
  TraceProbe& probe(const std::string& name) { return object(name).addComponent<TraceProbe>(); }
  // The lines the engine logged since the fixture was made.
  std::vector<std::string> logLines;

  Store store;
  std::unique_ptr<Engine> engine;
};

}  // namespace haul::coretest
