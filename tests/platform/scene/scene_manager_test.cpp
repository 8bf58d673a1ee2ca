// Scene management: the build list, direct and asynchronous loads with the
// activation gate, and loads that fail.
#include "platform/scene/scene_manager.h"

#include "../support/engine_fixture.h"
#include "platform/util/log.h"

namespace haul::coretest {
namespace {

// Runs a real engine over the asset folder of the tests and steps it frame by frame to see when a
// requested scene takes over. The fixture reads the build list and routes the manager's two
// callbacks into `failures` and `activated`. A test usually brings up the first scene, asks for
// another from an update hook or between frames, then steps frames and compares the active name,
// the trace and those two lists.
const std::string kAssets = HAUL_SOURCE_DIR "/tests/data/assets";

class SceneManagerTest : public EngineTest {
 protected:
  // Puts an engine rooted at kAssets in place of the one the base fixture holds, so whatever a
  // test adds must be added after this. Reading the game file activates no scene.
  SceneManagerTest() {
    engine = std::make_unique<Engine>(EngineConfig{"coretest", kAssets}, store);
    engine->log().setQuiet(true);
    std::vector<std::string> problems;
    EXPECT_TRUE(sm().loadGame("coretest", problems));
    sm().onLoadFailed = [this](const std::vector<std::string>& p) { failures.push_back(p); };
    sm().onSceneActivated = [this](int i, const std::string& n) { activated.push_back(std::to_string(i) + ":" + n); };
  }
  SceneManager& sm() { return engine->scenes(); }
  // The first scene, loaded between frames, with its probe running.
  TraceProbe& startFirst() {
    std::vector<std::string> problems;
    EXPECT_TRUE(sm().loadNow(0, problems));
    // This frame counts: the probe comes back with one update behind it, which FailedLoad includes
    // in its total.
    frames(1);
    // The reference points into the first scene, so a test must not use it once another scene has
    // taken over.
    return *engine->activeScene()->findObjectOfType<TraceProbe>();
  }
  std::vector<std::vector<std::string>> failures;
  std::vector<std::string> activated;
};

TEST_F(SceneManagerTest, BuildListComesFromTheGameFile) {
  EXPECT_EQ(sm().sceneCount(), 4);
  EXPECT_EQ(sm().indexOf("first"), 0);
  EXPECT_EQ(sm().indexOf("valid"), 3);
  EXPECT_EQ(sm().indexOf("third"), -1);
  EXPECT_EQ(sm().activeIndex(), -1);
  EXPECT_EQ(sm().activeName(), "");
}

TEST_F(SceneManagerTest, AGameFileThatCannotBeReadIsAProblemNamingIt) {
  std::vector<std::string> problems;
  EXPECT_FALSE(sm().loadGame("absent", problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], kAssets + "/games/absent.json: cannot be opened");
}

TEST_F(SceneManagerTest, DirectLoadSwitchesAtTheEndOfTheFrame) {
  TraceProbe& rec = startFirst();
  std::string lateSaw;
  rec.onUpdateHook = [&](TraceProbe& self) { self.engine().scenes().loadScene("second"); };
  rec.onLateHook = [&](TraceProbe& self) { lateSaw = self.engine().scenes().activeName(); };
  // Drops the marks of the first scene's own start, so the list compared below holds the switch
  // alone.
  trace().clear();
  frames(1);
  EXPECT_EQ(lateSaw, "first");
  EXPECT_EQ(sm().activeName(), "second");
  EXPECT_EQ(sm().activeIndex(), 1);
  EXPECT_EQ(activated, (std::vector<std::string>{"0:first", "1:second"}));
  // The old scene ends before the new one wakes.
  std::vector<std::string> seen;
  // Leaving off the first letter filters out marks spelled with "update" and with "Update" alike.
  for (auto& e : trace())
    if (e.find("pdate") == std::string::npos) seen.push_back(e);
  EXPECT_EQ(seen, (std::vector<std::string>{"rec.onDisable", "rec.onDestroy", "doomed.onDisable", "doomed.onDestroy",
                                            "next.awake", "next.onEnable"}));
  // The switch itself only woke and enabled the new scene; its start comes with the first frame it
  // runs.
  frames(1);
  EXPECT_EQ(traceOf("next.start").size(), 1u);
}

TEST_F(SceneManagerTest, AsyncLoadHoldsAtNineTenthsUntilActivationIsAllowed) {
  TraceProbe& rec = startFirst();
  std::shared_ptr<AsyncOperation> op;
  rec.onUpdateHook = [&](TraceProbe& self) {
    // The hook runs in each update while the scene is held; without this it would request a new
    // load every frame and replace `op`.
    if (op) return;
    op = self.engine().scenes().loadSceneAsync(1);
    // The gate is closed in the same update as the request, before the load has made any progress.
    op->allowSceneActivation = false;
    EXPECT_EQ(op->progress, 0);
  };
  frames(1);
  ASSERT_TRUE(op);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  const int before = rec.updates;
  frames(5);
  EXPECT_EQ(rec.updates, before + 5);  // the current scene keeps running
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_EQ(sm().activeName(), "first");
  EXPECT_TRUE(traceOf("next.").empty()) << "the held scene must not wake";

  // From here the next frame ends the first scene, so `rec` is not read again.
  op->allowSceneActivation = true;
  frames(1);
  EXPECT_EQ(sm().activeName(), "second");
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_TRUE(op->isDone);
  EXPECT_FALSE(op->failed);
}

TEST_F(SceneManagerTest, AsyncLoadWithActivationAllowedSwitchesTheFrameAfterItIsReady) {
  startFirst();
  // The gate is left as it comes. The first frame only brings the load to 0.9, the second one
  // switches.
  auto op = sm().loadSceneAsync(3);
  frames(1);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_EQ(sm().activeName(), "first");
  frames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(sm().activeName(), "valid");
}

// `request` makes one call that must fail, and `words` is a piece of the single problem it must
// leave, naming the file and the place in it.
struct FailCase {
  const char* name;
  std::function<void(SceneManager&)> request;
  const char* words;
};

class FailedLoad : public SceneManagerTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailedLoad, LeavesTheCurrentSceneRunning) {
  TraceProbe& rec = startFirst();
  GetParam().request(sm());
  frames(3);
  EXPECT_EQ(sm().activeName(), "first");
  // One update from startFirst plus the three frames above: 1 + 3 = 4, so the failure cost the
  // running scene no frame.
  EXPECT_EQ(rec.updates, 4);
  EXPECT_EQ(traceOf("rec.onDestroy").size(), 0u);
  EXPECT_TRUE(traceOf("fine.").empty()) << "nothing of the failed scene wakes";
  // Still one report after three frames: a failed request is dropped, not tried again.
  ASSERT_EQ(failures.size(), 1u);
  ASSERT_EQ(sm().lastProblems().size(), 1u);
  EXPECT_NE(sm().lastProblems()[0].find(GetParam().words), std::string::npos) << sm().lastProblems()[0];
  EXPECT_EQ(activated.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailedLoad,
    ::testing::Values(FailCase{"DirectBroken", [](SceneManager& m) { m.loadScene(2); },
                               "scenes/broken.json: /objects/1/components/0/type: unknown component type"},
                      FailCase{"ByName", [](SceneManager& m) { m.loadScene("broken"); }, "broken.json: /objects/1"},
                      FailCase{"AsyncBroken", [](SceneManager& m) { m.loadSceneAsync(2); }, "broken.json: /objects/1"},
                      FailCase{"NoSuchIndex", [](SceneManager& m) { m.loadScene(9); },
                               "games/coretest.json: /scenes: the build list has no scene at index 9"},
                      FailCase{"NoSuchName", [](SceneManager& m) { m.loadScene("third"); },
                               "games/coretest.json: /scenes: the build list has no scene \"third\""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SceneManagerTest, AFailedAsyncLoadIsDoneAndFailed) {
  startFirst();
  auto op = sm().loadSceneAsync(2);
  frames(2);
  // Failure also sets isDone, so code that polls it stops waiting, but it must read `failed` to
  // tell the two endings apart.
  EXPECT_TRUE(op->isDone);
  EXPECT_TRUE(op->failed);
  EXPECT_EQ(sm().activeName(), "first");
}

}  // namespace
}  // namespace haul::coretest
