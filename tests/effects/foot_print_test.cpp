// Footprints: only the height shrinks, linearly over the lifetime, counted
// from the decal's own first frame; it goes in the first frame past it.
#include "effects/foot_print.h"

#include "support/game_fixture.h"

namespace haul::testing {
namespace {

// Records the node's local scale when its object is removed.
class ScaleAtDestroy : public Component {
  HAUL_COMPONENT(ScaleAtDestroy)
 public:
  Vec3* out = nullptr;
  void onDestroy() override {
    if (out) *out = node().localScale();
  }
};
HAUL_REGISTER_COMPONENT(ScaleAtDestroy)
void ScaleAtDestroy::describe(TypeBuilder<ScaleAtDestroy>&) {}

class Footprint : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameComponents();
    engine.log().setQuiet(true);
    engine.setActiveScene(std::make_unique<Scene>(engine, "prints", 1));
    for (int i = 0; i < 3; ++i) frame();  // the clock is not at 0 when the decal appears
  }
  SceneObject& decal(float lifetime) {
    SceneObject& o = engine.activeScene()->createObject("print");
    o.node().setLocalScale({2, 4, 6});
    o.addComponent<FootPrint>().Lifetime = lifetime;
    o.addComponent<ScaleAtDestroy>().out = &scaleAtDestroy;
    return o;
  }
  // Quarter seconds are exact in binary, so the ages below are exact.
  void frame() { engine.frame(0.25f); }
  Store store;
  Engine engine{EngineConfig{}, store};
  Vec3 scaleAtDestroy{-1, -1, -1};
};

TEST_F(Footprint, TheHeightHalvesAtHalfTheLifetimeAndTheDecalGoesInTheFirstFramePastIt) {
  SceneObject& o = decal(2);
  Handle<SceneObject> h = &o;
  frame();  // its first frame: age 0
  EXPECT_EQ(o.node().localScale(), Vec3(2, 4, 6));
  std::vector<float> heights;
  for (int i = 0; i < 8; ++i) {
    frame();
    heights.push_back(o.node().localScale().y);
    EXPECT_EQ(o.node().localScale().x, 2);
    EXPECT_EQ(o.node().localScale().z, 6);
  }
  EXPECT_EQ(heights, (std::vector<float>{3.5f, 3, 2.5f, 2, 1.5f, 1, 0.5f, 0}));
  EXPECT_TRUE(h) << "at exactly its lifetime it is flat but still there";
  frame();
  EXPECT_FALSE(h);
  EXPECT_EQ(scaleAtDestroy, Vec3(2, -0.5f, 6)) << "scaled once more, past flat, in the frame it goes";
}

TEST_F(Footprint, NoLifetimeRemovesTheDecalFlatOnItsSecondFrame) {
  Handle<SceneObject> h = &decal(0);
  frame();
  EXPECT_TRUE(h);
  frame();
  EXPECT_FALSE(h);
  EXPECT_EQ(scaleAtDestroy, Vec3(2, 0, 6));
}

}  // namespace
}  // namespace haul::testing
