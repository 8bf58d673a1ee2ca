// Physics step of a delivery run: about 100 body-less trigger shapes along the
// road, a kinematic truck of 6 shapes moving 0.6 per step (speed 30) and the
// 96 trigger boxes of a full stack parented to it. One physics step per
// iteration; the whole delivery frame budget is 40 us. In the levels the stack
// is a kinematic body of its own riding on the truck (StackBody below).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/register_physics.h"
#include "platform/physics/sphere_shape.h"
#include "platform/store/store.h"

namespace {

using namespace haul;

constexpr float kRoadEnd = 560.0f;

class DeliveryRun {
 public:
  // stackBody: the stack node carries a kinematic body (its boxes are its
  // shapes) instead of the boxes being shapes of the truck's body.
  explicit DeliveryRun(bool stackBody = false) {
    registerPhysicsComponents();
    engine_.setActiveScene(std::make_unique<Scene>(engine_, "bench", 0));
    Scene& s = *engine_.activeScene();
    // Road triggers: every third one across the road (finish walls, radars,
    // crosswalk arming), the others beside it (money bales, horns).
    for (int i = 0; i < 100; ++i) {
      SceneObject& t = s.createObject("Trigger");
      const float z = 5.0f + 5.5f * static_cast<float>(i);
      auto& b = t.addComponent<BoxShape>();
      b.isTrigger = true;
      if (i % 3 == 0) {
        t.node().setPosition({0, 2, z});
        b.size = {8, 4, i % 2 ? 0.2f : 2.0f};
      } else {
        t.node().setPosition({i % 2 ? 3.5f : -3.5f, 1, z});
        b.size = {1.5f, 2, 1.5f};
      }
    }
    // The truck: a kinematic body with six shapes.
    truck_ = &s.createObject("Truck");
    truck_->setTag("Truck");
    auto& body = truck_->addComponent<PhysicsBody>();
    body.isKinematic = true;
    truck_->addComponent<BoxShape>().size = {2.5f, 2, 7};
    auto part = [&](Vec3 at) -> SceneObject& {
      SceneObject& o = s.createObject("Part");
      o.node().setParent(&truck_->node(), false);
      o.node().setLocalPosition(at);
      return o;
    };
    part({0, 1.5f, 3}).addComponent<BoxShape>().size = {2.4f, 1.5f, 1.5f};      // cab
    part({0, 0.2f, -1}).addComponent<BoxShape>().size = {2.6f, 0.4f, 6};        // bed
    part({0, -0.3f, 3.8f}).addComponent<BoxShape>().size = {2.6f, 0.5f, 0.3f};  // bumper
    part({1.4f, 1.8f, 3.5f}).addComponent<SphereShape>().radius = 0.2f;         // mirrors
    part({-1.4f, 1.8f, 3.5f}).addComponent<SphereShape>().radius = 0.2f;
    // The stack: 16 layers of 3 rows of 2 trigger boxes.
    SceneObject& stack = part({-2.25f, 1, 2});
    if (stackBody) stack.addComponent<PhysicsBody>().isKinematic = true;
    for (int layer = 0; layer < 16; ++layer)
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col) {
          SceneObject& c = s.createObject("CargoOnTruck");
          c.node().setParent(&stack.node(), false);
          c.node().setLocalPosition({1.5f + 1.5f * static_cast<float>(col), 1.5f * static_cast<float>(layer),
                                     -3.0f * static_cast<float>(row)});
          auto& b = c.addComponent<BoxShape>();
          b.size = {1.2f, 1.2f, 1.2f};
          b.isTrigger = true;
        }
    for (int i = 0; i < 10; ++i) step(0);
  }

  // Moves the truck by dz (back to the start at the end of the road) and steps.
  void step(float dz) {
    z_ += dz;
    if (z_ > kRoadEnd) z_ = -10;
    truck_->node().setPosition({0, 0, z_});
    engine_.physics().step(0.02f);
  }

 private:
  Store store_;
  Engine engine_{EngineConfig{}, store_};
  SceneObject* truck_ = nullptr;
  float z_ = -10;
};

void BM_DeliveryPhysicsStep(benchmark::State& state) {
  DeliveryRun run;
  for (auto _ : state) run.step(0.6f);
}
BENCHMARK(BM_DeliveryPhysicsStep)->Unit(benchmark::kMicrosecond);

// The same scene with the truck standing still (in a loading area).
void BM_DeliveryPhysicsStepTruckStopped(benchmark::State& state) {
  DeliveryRun run;
  for (auto _ : state) run.step(0);
}
BENCHMARK(BM_DeliveryPhysicsStepTruckStopped)->Unit(benchmark::kMicrosecond);

// The levels' layout: the stack rides on the truck as a kinematic body.
void BM_DeliveryPhysicsStepStackBody(benchmark::State& state) {
  DeliveryRun run(true);
  for (auto _ : state) run.step(0.6f);
}
BENCHMARK(BM_DeliveryPhysicsStepStackBody)->Unit(benchmark::kMicrosecond);

// Tearing down a scene of n trigger boxes and n/10 kinematic bodies of two
// boxes each after a step: the cost per shape should not grow with n.
void BM_PhysicsTeardown(benchmark::State& state) {
  registerPhysicsComponents();
  Store store;
  Engine engine(EngineConfig{}, store);
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    engine.setActiveScene(std::make_unique<Scene>(engine, "teardown", 0));
    Scene& s = *engine.activeScene();
    for (int i = 0; i < n; ++i) {
      SceneObject& t = s.createObject("Trigger");
      t.node().setPosition({static_cast<float>(i % 100) * 3.0f, 0, static_cast<float>(i / 100) * 3.0f});
      auto& b = t.addComponent<BoxShape>();
      b.size = {1, 1, 1};
      b.isTrigger = true;
    }
    for (int i = 0; i < n / 10; ++i) {
      SceneObject& c = s.createObject("Cart");
      c.node().setPosition({static_cast<float>(i % 100) * 3.0f, 0, static_cast<float>(i / 100) * 30.0f});
      c.addComponent<PhysicsBody>().isKinematic = true;
      c.addComponent<BoxShape>().size = {0.5f, 0.5f, 0.5f};
      SceneObject& part = s.createObject("Part");
      part.node().setParent(&c.node(), false);
      part.node().setLocalPosition({0, 1, 0});
      part.addComponent<BoxShape>().size = {0.5f, 0.5f, 0.5f};
    }
    engine.physics().step(0.02f);
    state.ResumeTiming();
    engine.setActiveScene(nullptr);
  }
  state.counters["per_shape"] = benchmark::Counter(
      static_cast<double>(n + n / 5), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsTeardown)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
