// The drawing data on the real levels: renderers keep their world matrices
// between frames, so every frame of a played level must still put each mesh
// exactly where its node is now — the truck, its cargo jumping on and off,
// trains, spawned cars, machines, struck pedestrians and still scenery alike.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "app/input_script.h"
#include "core/keys.h"
#include "platform/object/component_type.h"
#include "platform/render/draw_registry.h"
#include "platform/render/mesh_renderer.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

// Runs its late update after every other one (it is made last), just before
// the drawing data is built, and notes where each registered mesh is then.
class DrawProbe : public Component {
  HAUL_COMPONENT(DrawProbe)
 public:
  std::vector<RenderItem> expected;
  uint64_t frame = 0;
  void lateUpdate() override {
    expected.clear();
    engine().drawRegistry().meshes.forEach([&](MeshRenderer& m) {
      expected.push_back({m.mesh(), m.worldMatrix(), m.color()});
    });
    frame = engine().frameCount();
  }
};
HAUL_REGISTER_COMPONENT(DrawProbe)
void DrawProbe::describe(TypeBuilder<DrawProbe>&) {}

class LevelDrawing : public ::testing::TestWithParam<int> {};

TEST_P(LevelDrawing, EveryFrameDrawsEachMeshAtItsNodesCurrentPlace) {
  const int level = GetParam();
  GameFixture g{"delivery"};
  g.engine->setBuildDrawData(true);
  g.store().setInt("Level", level);
  std::vector<InputEvent> script;
  std::string problem;
  ASSERT_TRUE(readInputScript(assetsDir() + "/demos/delivery_level" + std::to_string(level) + ".txt", script, problem))
      << problem;
  g.load(0);
  InputScriptPlayer feeder(script);
  const double end = script.back().time + 5.0;
  int checked = 0;
  Handle<DrawProbe> probe;
  while (g.engine->time() < end) {
    ASSERT_TRUE(feeder.feed(*g.engine, problem)) << problem;
    g.frame();
    if (g.engine->scenes().activeIndex() != level) {
      if (checked > 0) break;  // on to the next level
      continue;
    }
    if (!probe) {
      probe = &g.scene().createObject("drawProbe").addComponent<DrawProbe>();
      continue;
    }
    if (probe->frame != g.engine->frameCount()) continue;
    // The list holds the registry's renderers in the registry's order.
    const std::vector<RenderItem>& items = g.engine->renderList().items;
    ASSERT_EQ(items.size(), probe->expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
      const RenderItem& want = probe->expected[i];
      bool same = items[i].mesh == want.mesh && items[i].color == want.color;
      for (int k = 0; k < 16; ++k) same = same && std::fabs(items[i].world.m[k] - want.world.m[k]) <= 1e-4f;
      ASSERT_TRUE(same) << "frame " << checked << ": mesh " << i << " is not drawn where its node is";
    }
    ++checked;
  }
  EXPECT_GT(checked, 600) << "the script played the level";
}

// Level 1 (a roadside machine), 11 (three-lane traffic), 18 (trains, traffic,
// machines, crosswalks: every kind of moving thing).
INSTANTIATE_TEST_SUITE_P(Levels, LevelDrawing, ::testing::Values(1, 11, 18));

// An idle map's demo, every event shifted by up to 0.2 s: cars queue, wait
// and drive off, customers come and go, items stack up and leave, while the
// scenery stands still (its renderers go cold and are no longer visited).
// Every frame the list must be, bit for bit and in order, the one worked
// out afresh from every registered renderer.
class IdleDrawing : public ::testing::TestWithParam<int> {};

TEST_P(IdleDrawing, EveryFrameMatchesAFreshListBitForBit) {
  const int map = GetParam();
  GameFixture g{"idle"};
  g.engine->setBuildDrawData(true);
  g.store().setInt(keys::Level, map);
  std::vector<InputEvent> script;
  std::string problem;
  ASSERT_TRUE(readInputScript(assetsDir() + "/demos/idle_map" + std::to_string(map) + ".txt", script, problem))
      << problem;
  std::mt19937 rng(static_cast<unsigned>(map) * 7919u);
  std::uniform_real_distribution<double> shift(-0.2, 0.2);
  for (auto& e : script) e.time += shift(rng);
  std::stable_sort(script.begin(), script.end(), [](auto& a, auto& b) { return a.time < b.time; });
  g.load(0);
  InputScriptPlayer feeder(script);
  Handle<DrawProbe> probe;
  int checked = 0, mostlyCold = 0;
  while (g.engine->time() < 100.0) {
    ASSERT_TRUE(feeder.feed(*g.engine, problem)) << problem;
    g.frame();
    if (g.engine->scenes().activeIndex() != map) continue;
    if (!probe) {
      probe = &g.scene().createObject("drawProbe").addComponent<DrawProbe>();
      continue;
    }
    if (probe->frame != g.engine->frameCount()) continue;
    const std::vector<RenderItem>& items = g.engine->renderList().items;
    ASSERT_EQ(items.size(), probe->expected.size()) << "frame " << checked;
    for (size_t i = 0; i < items.size(); ++i) {
      const RenderItem& want = probe->expected[i];
      ASSERT_TRUE(items[i].mesh == want.mesh && std::memcmp(&items[i].color, &want.color, sizeof want.color) == 0 &&
                  std::memcmp(items[i].world.m, want.world.m, sizeof want.world.m) == 0)
          << "frame " << checked << ": mesh " << i << " differs from a fresh list";
    }
    const MeshDrawList& list = g.engine->drawRegistry().meshes;
    if (list.coldCount() * 2 > list.size()) ++mostlyCold;
    ++checked;
  }
  EXPECT_GT(checked, 4000) << "the script played the map";
  EXPECT_GT(mostlyCold, checked / 2) << "the still scenery went cold";
}

INSTANTIATE_TEST_SUITE_P(Maps, IdleDrawing, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace haul::testing
