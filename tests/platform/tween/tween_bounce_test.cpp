// Thousands of staggered in-out-quad tweens that start their way back from
// their completion (on the same target, or on a partner), with kills and
// destroyed targets among them: each frame every target stands where a plain
// model of the tweens puts it, and the live count and completions agree.
#include <cmath>
#include <set>
#include <vector>

#include "../support/engine_fixture.h"
#include "platform/object/handle.h"
#include "platform/tween/tween_service.h"

namespace haul::coretest {
namespace {

constexpr float kBounceDt = 1.0f / 60;
constexpr int kBounceTargets = 3000;  // past the count from which the walk fetches ahead

// One tween as the model sees it.
struct ModelTween {
  int target;
  float from, to;
  double start;
  float duration;
  bool live = true;
};

float modelInOutQuad(float t) {
  return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
}

class TweenBounce : public EngineTest {
 protected:
  struct Target {
    SceneObject* object;
    int partner;  // -1: bounces on itself
    bool destroyed = false;
  };

  // Starts a tween of target i to `to` over `seconds`; its completion starts
  // the next one on target i or on its partner (the model follows in modelFrame).
  void start(int i, float to, float seconds) {
    SceneObject& o = *targets[static_cast<size_t>(i)].object;
    Handle<SceneObject> next = targets[static_cast<size_t>(i)].partner < 0
                                   ? &o
                                   : targets[static_cast<size_t>(targets[static_cast<size_t>(i)].partner)].object;
    const int nextIndex = targets[static_cast<size_t>(i)].partner < 0 ? i : targets[static_cast<size_t>(i)].partner;
    engine->tweens()
        .moveAxis(o, 0, to, seconds)
        .setEase(Ease::InOutQuad)
        .onComplete([this, next, nextIndex, to, seconds] {
          ++completions;
          if (next.get()) start(nextIndex, -to, seconds);
        });
  }

  // The model's frame: ends first (in creation order, their completions
  // appending new tweens that move from the next frame on), then positions.
  void modelFrame() {
    clock += kBounceDt;
    const size_t n = model.size();
    for (size_t k = 0; k < n; ++k) {
      ModelTween& m = model[k];
      if (!m.live) continue;
      const double doneAt = m.duration - (1e-7 + 1e-6 * m.duration);
      if (clock - m.start >= doneAt) {
        m.live = false;
        expected[static_cast<size_t>(m.target)] = m.to;
        ++modelCompletions;
        const Target& t = targets[static_cast<size_t>(m.target)];
        const int nextIndex = t.partner < 0 ? m.target : t.partner;
        if (!targets[static_cast<size_t>(nextIndex)].destroyed) {
          model.push_back({nextIndex, expected[static_cast<size_t>(nextIndex)], -m.to, clock, m.duration});
        }
        continue;
      }
      const float u = static_cast<float>(clock - m.start) * (1.0f / m.duration);
      expected[static_cast<size_t>(m.target)] = m.from + (m.to - m.from) * modelInOutQuad(u);
    }
  }

  size_t modelLive() const {
    size_t c = 0;
    for (const ModelTween& m : model) c += m.live ? 1 : 0;
    return c;
  }

  std::vector<Target> targets;
  std::vector<ModelTween> model;
  std::vector<float> expected;
  double clock = 0;
  int completions = 0, modelCompletions = 0;
};

TEST_F(TweenBounce, EveryTargetFollowsItsTweensThroughKillsDestroysAndRestarts) {
  engine->tweens().setup({true, true, false});
  for (int i = 0; i < kBounceTargets; ++i) {
    // Every third target hands its completion to the next one (which starts idle).
    const bool handsOn = i % 3 == 1;
    targets.push_back({&object("t"), handsOn ? i + 1 : -1});
  }
  expected.assign(targets.size(), 0.0f);
  // Staggered: lengths of 12 to 30 frames, first starts spread over five frames.
  auto seconds = [](int i) { return static_cast<float>(12 + i % 19) * kBounceDt; };
  int mismatches = 0, badStamps = 0;
  std::set<uint64_t> moved;
  for (int frame = 0; frame < 150; ++frame) {
    if (frame < 5)
      for (int i = frame; i < kBounceTargets; i += 5)
        if (i % 3 != 2) {  // a partner waits for its hand-over
          start(i, 10, seconds(i));
          model.push_back({i, 0, 10, clock, seconds(i)});
        }
    if (frame == 40)
      for (int i = 0; i < kBounceTargets; i += 10) {  // killed: no completion, stands until handed a tween
        engine->tweens().kill(*targets[static_cast<size_t>(i)].object);
        for (ModelTween& m : model)
          if (m.target == i) m.live = false;
      }
    // Destroyed after frame 70: the objects go at the end of frame 71 (their
    // tweens still move and complete in it); frame 72 drops what is left.
    if (frame == 72) {
      for (size_t i = 3; i < targets.size(); i += 7) targets[i].destroyed = true;
      for (ModelTween& m : model)
        if (targets[static_cast<size_t>(m.target)].destroyed) m.live = false;
    }
    const uint64_t stampBefore = Node::lastChangeStamp();
    std::vector<float> xBefore(targets.size());
    for (size_t i = 0; i < targets.size(); ++i)
      if (!(frame >= 71 && i % 7 == 3)) xBefore[i] = targets[i].object->node().position().x;
    frames(1, kBounceDt);
    modelFrame();
    if (frame == 70)
      for (size_t i = 3; i < targets.size(); i += 7) scene().destroy(*targets[i].object);
    for (size_t i = 0; i < targets.size(); ++i) {
      if (frame >= 71 && (i % 7 == 3)) continue;  // gone
      const Node& n = targets[i].object->node();
      if (std::fabs(n.position().x - expected[i]) > 1e-4f) ++mismatches;
      // A moved node took a stamp of its own from this frame's; none is past the counter.
      if (n.position().x != xBefore[i]) {
        if (n.changeStamp() <= stampBefore) ++badStamps;
        if (!moved.insert(n.changeStamp()).second) ++badStamps;
      }
      if (n.changeStamp() > Node::lastChangeStamp()) ++badStamps;
    }
    moved.clear();
    EXPECT_EQ(engine->tweens().liveCount(), modelLive()) << "frame " << frame;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(badStamps, 0);
  EXPECT_EQ(completions, modelCompletions);
  EXPECT_GT(completions, 10000);  // the restarts ran many times over
}

}  // namespace
}  // namespace haul::coretest
