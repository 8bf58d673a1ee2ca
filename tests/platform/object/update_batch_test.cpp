// Components whose type updates its neighbours in one call: the update pass
// hands over runs of them in creation order, between the others, and the
// run skips what a one-by-one pass would skip.
#include "../support/engine_fixture.h"

namespace haul::coretest {
namespace {

using Trace = std::vector<std::string>;

// Sizes of the runs the batch call received, in order.
std::vector<size_t>& runSizes() {
  static std::vector<size_t> sizes;
  return sizes;
}

class BatchProbe : public Component {
  HAUL_COMPONENT(BatchProbe)
 public:
  int updates = 0;
  void update() override { mark(object().name() + ".update"); }
  UpdateBatch updateBatch() const override { return &updateRun; }

 private:
  static void updateRun(const UpdateEntry* items, size_t count) {
    runSizes().push_back(count);
    for (size_t i = 0; i < count; ++i)
      if (items[i].component->takesPartInFrame()) {
        auto* p = static_cast<BatchProbe*>(items[i].component);
        ++p->updates;
        mark(p->object().name() + ".batch");
      }
  }
};
HAUL_REGISTER_COMPONENT(BatchProbe)
void BatchProbe::describe(TypeBuilder<BatchProbe>& t) {
  t.field("updates", &BatchProbe::updates);
}

class UpdateBatchTest : public EngineTest {
 protected:
  void SetUp() override {
    trace().clear();
    runSizes().clear();
  }
  BatchProbe& batched(const std::string& name) { return object(name).addComponent<BatchProbe>(); }
  // One frame's update-pass entries (first frames already run).
  Trace updatesOfOneFrame() {
    trace().clear();
    runSizes().clear();
    engine->frame(1.0f / 60);
    Trace out;
    for (auto& e : trace())
      if (e.ends_with(".update") || e.ends_with(".batch")) out.push_back(e);
    return out;
  }
};

TEST_F(UpdateBatchTest, RunsOfNeighboursGoInOneCallInCreationOrder) {
  batched("a1");
  batched("a2");
  probe("plain");
  batched("a3");
  batched("a4");
  batched("a5");
  engine->frame(1.0f / 60);  // first frames
  EXPECT_EQ(updatesOfOneFrame(), (Trace{"a1.batch", "a2.batch", "plain.update", "a3.batch", "a4.batch", "a5.batch"}));
  EXPECT_EQ(runSizes(), (std::vector<size_t>{2, 3}));
}

TEST_F(UpdateBatchTest, ARunSkipsWhatAnEarlierUpdateDisabledDestroyedOrDeactivated) {
  TraceProbe& first = probe("first");
  BatchProbe& keep = batched("keep");
  BatchProbe& disabled = batched("disabled");
  BatchProbe& destroyed = batched("destroyed");
  BatchProbe& inactive = batched("inactive");
  BatchProbe& selfDestroyed = batched("selfDestroyed");
  BatchProbe& last = batched("last");
  engine->frame(1.0f / 60);  // first frames
  first.onUpdateHook = [&](TraceProbe&) {
    disabled.setEnabled(false);
    scene().destroy(destroyed.object());
    inactive.object().setActive(false);
    scene().destroy(selfDestroyed);
    // Made during the pass: it starts and updates from the next frame on,
    // and the list may move under the pass meanwhile.
    for (int i = 0; i < 64; ++i) batched("late" + std::to_string(i));
    first.onUpdateHook = nullptr;
  };
  EXPECT_EQ(updatesOfOneFrame(), (Trace{"first.update", "keep.batch", "last.batch"}));
  EXPECT_EQ(keep.updates, 2);
  EXPECT_EQ(disabled.updates, 1);
  EXPECT_EQ(inactive.updates, 1);
  EXPECT_EQ(last.updates, 2);

  Trace next = updatesOfOneFrame();
  ASSERT_EQ(next.size(), 3u + 64u);
  EXPECT_EQ(next[3], "late0.batch");
  // What is left (the disabled and the inactive ones too) and the newcomers
  // stand next to each other now: one run.
  EXPECT_EQ(runSizes(), (std::vector<size_t>{4 + 64}));
}

TEST_F(UpdateBatchTest, AComponentNotStartedYetWaitsForItsFirstFrame) {
  BatchProbe& early = batched("early");
  engine->frame(1.0f / 60);
  EXPECT_EQ(early.updates, 1);
  // Deactivated before its first frame: no start, so no update either.
  SceneObject& o = object("sleeper");
  o.setActive(false);
  BatchProbe& sleeper = o.addComponent<BatchProbe>();
  engine->frame(1.0f / 60);
  EXPECT_EQ(sleeper.updates, 0);
  o.setActive(true);
  engine->frame(1.0f / 60);
  EXPECT_EQ(sleeper.updates, 1);
  EXPECT_EQ(early.updates, 3);
}

}  // namespace
}  // namespace haul::coretest
