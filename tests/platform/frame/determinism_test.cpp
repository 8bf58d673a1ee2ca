// The same scripted frames give the same results: objects, placements,
// store values and callback order, run after run.
#include <cstdio>

#include "../support/engine_fixture.h"
#include "platform/tween/tween_service.h"
#include "platform/util/log.h"
#include "platform/util/random.h"

namespace haul::coretest {
namespace {

// Moves at random, hops with tweens, spawns short-lived clones from routines
// and counts taps in the store.
class Wanderer : public Component {
  HAUL_COMPONENT(Wanderer)
 public:
  Handle<SceneObject> spawnTemplate;
  int hops = 0;

  void update() override {
    Random& r = engine().random();
    Vec3 p = node().localPosition();
    node().setLocalPosition({p.x + r.range(-1.0f, 1.0f) * deltaTime(), p.y, p.z + r.range(-1.0f, 1.0f) * deltaTime()});
    if (r.range(0, 20) == 0) {
      Vec3 to{r.range(-5.0f, 5.0f), 0, r.range(-5.0f, 5.0f)};
      tweens().jump(object(), to, 1.0f, 1, r.range(0.1f, 0.6f)).onComplete([this] {
        ++hops;
        startRoutine(spawn(0.05f * static_cast<float>(hops % 4)));
      });
    }
    if (input().touchBegan()) store().setInt("Taps", store().getInt("Taps") + 1);
  }
  Routine spawn(float delay) {
    co_await WaitSeconds{delay};
    if (!spawnTemplate) co_return;
    SceneObject& c = scene().instantiate(*spawnTemplate, node().position(), Quat{});
    c.setTag("Spawned");
    c.setActive(true);
    Handle<SceneObject> h = &c;
    store().setFloat("LastSpawnX", c.node().position().x);
    co_await WaitSeconds{0.3f};
    if (h) scene().destroy(*h);
  }
};

HAUL_REGISTER_COMPONENT(Wanderer)
void Wanderer::describe(TypeBuilder<Wanderer>& t) {
  t.field("spawnTemplate", &Wanderer::spawnTemplate);
}

std::string run(uint64_t seed) {
  Store store;
  EngineConfig cfg;
  cfg.seed = seed;
  registerTestComponents();
  Engine engine(cfg, store);
  engine.log().setQuiet(true);
  engine.setActiveScene(std::make_unique<Scene>(engine, "d", 0));
  Scene& s = *engine.activeScene();
  SceneObject& tmpl = s.createObject("spark");
  tmpl.addComponent<TraceProbe>();
  tmpl.setActive(false);
  for (int i = 0; i < 8; ++i) {
    SceneObject& o = s.createObject("w" + std::to_string(i));
    o.node().setLocalPosition({static_cast<float>(i), 0, 0});
    o.addComponent<Wanderer>().spawnTemplate = &tmpl;
  }
  trace().clear();
  std::string digest;
  char buf[160];
  for (int f = 1; f <= 900; ++f) {
    // The input script: a tap every 50 frames, a drag from frame 400 to 430.
    if (f % 50 == 0) {
      engine.input().setPointerPosition({540, 960});
      engine.input().setPointerDown(true);
    }
    if (f % 50 == 1) engine.input().setPointerDown(false);
    if (f >= 400 && f <= 430) engine.input().setPointerPosition({540.0f + static_cast<float>(f), 960});
    engine.frame(1.0f / 60);
    if (f % 30 == 0) {
      for (auto& o : engine.activeScene()->objects()) {
        Vec3 p = o->node().position();
        std::snprintf(buf, sizeof buf, "%s %.6f %.6f %.6f;", o->name().c_str(), p.x, p.y, p.z);
        digest += buf;
      }
      std::snprintf(buf, sizeof buf, "| spawned %d taps %d last %.6f tweens %zu routines %zu\n",
                    engine.activeScene()->countWithTag("Spawned"), store.getInt("Taps"), store.getFloat("LastSpawnX"),
                    engine.tweens().liveCount(), engine.routines().pendingCount());
      digest += buf;
    }
  }
  for (auto& e : trace()) digest += e + "\n";
  engine.setActiveScene(nullptr);
  return digest;
}

TEST(Determinism, SameScriptedFramesGiveTheSameResults) {
  std::string a = run(7);
  std::string b = run(7);
  EXPECT_EQ(a, b);
  // The run does something worth comparing...
  EXPECT_NE(a.find("spark.awake"), std::string::npos);
  EXPECT_NE(a.find("taps 144 "), std::string::npos)
      << a.substr(a.rfind("| spawned"), 80);  // 18 taps seen by 8 wanderers
  // ...and a different seed changes it, so the comparison can fail.
  EXPECT_NE(a, run(8));
}

}  // namespace
}  // namespace haul::coretest
