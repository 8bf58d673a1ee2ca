// The drawing data on the real levels: renderers keep their world matrices
// between frames, so every frame of a played level must still put each mesh
// exactly where its node is now — the truck, its cargo jumping on and off,
// trains, spawned cars, machines, struck pedestrians and still scenery alike.
#include <cmath>

#include "app/input_script.h"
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

}  // namespace
}  // namespace haul::testing
