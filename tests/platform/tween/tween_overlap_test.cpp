// Many single-axis moves of one coordinate at once (the train's way): the
// newest live one sets the value each frame, every one completes at its own
// end (oldest first within a frame) and sees its own end value; killing the
// target or destroying it part way stops all of them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../support/engine_fixture.h"
#include "platform/tween/tween_service.h"

namespace haul::coretest::tween_overlap {
namespace {

constexpr float kDt = 1.0f / 60;

// A move started after `after` frames, lasting `frames` frames, towards `to`.
struct Planned {
  int after;
  int frames;
  float to;
  bool onOther = false;  // a move of another node between the train's
};

struct OverlapCase {
  const char* name;
  std::vector<Planned> moves;
};

std::vector<Planned> train(int count, int length) {
  std::vector<Planned> v;
  for (int i = 0; i < count; ++i) v.push_back({i, length, i % 2 ? -50.0f : 80.0f});
  return v;
}

// Newer moves that end before older ones: the older one writes again.
std::vector<Planned> newerShorter() {
  std::vector<Planned> v;
  for (int i = 0; i < 12; ++i) v.push_back({i, 30 - 2 * i, 10.0f * static_cast<float>(i + 1)});
  return v;
}

// Lengths and starts from a fixed sequence, several starts in one frame,
// some moves of another node among them.
std::vector<Planned> mixed() {
  std::vector<Planned> v;
  uint32_t s = 12345;
  auto next = [&s](uint32_t m) {
    s = s * 1103515245u + 12345u;
    return (s >> 16) % m;
  };
  int after = 0;
  for (int i = 0; i < 60; ++i) {
    after += static_cast<int>(next(3));
    v.push_back({after, 1 + static_cast<int>(next(25)), static_cast<float>(next(200)) - 100.0f, next(5) == 0});
  }
  return v;
}

std::vector<Planned> interleaved() {
  std::vector<Planned> v;
  for (int i = 0; i < 30; ++i) {
    v.push_back({i, 20, i % 2 ? 40.0f : -40.0f});
    if (i % 3 == 0) v.push_back({i, 2 + i % 4, 7.0f, true});
  }
  return v;
}

class OverlappingMoves : public EngineTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlappingMoves, TheNewestSetsTheValueAndEachCompletesOnceAtItsEnd) {
  const std::vector<Planned>& moves = GetParam().moves;
  TweenService& tw = engine->tweens();
  SceneObject& node = object("train");
  SceneObject& other = object("other");
  struct Done {
    size_t move;
    int frame;
    float seen;
  };
  std::vector<Done> done;
  std::vector<float> from(moves.size(), 0);
  int lastFrame = 0;
  for (const Planned& m : moves) lastFrame = std::max(lastFrame, m.after + m.frames + 2);
  float model = 0;  // the train's x as the newest live move leaves it
  const auto base = engine->frameCount();
  for (int f = 0; f <= lastFrame; ++f) {
    // Moves start between frames, from where the node stands.
    for (size_t k = 0; k < moves.size(); ++k) {
      if (moves[k].after != f) continue;
      SceneObject& o = moves[k].onOther ? other : node;
      from[k] = o.node().position().x;
      tw.moveAxis(o, 0, moves[k].to, static_cast<float>(moves[k].frames) * kDt)
          .setEase(Ease::Linear)
          .onComplete([&done, &o, k, this] {
            done.push_back({k, static_cast<int>(engine->frameCount()), o.node().position().x});
          });
    }
    frames(1);
    const int frame = f + 1;
    // The newest train move live at the frame's start decides.
    for (size_t k = moves.size(); k-- > 0;) {
      const Planned& m = moves[k];
      if (m.onOther || m.after >= frame || m.after + m.frames < frame) continue;
      const float t = std::min(1.0f, static_cast<float>(frame - m.after) / static_cast<float>(m.frames));
      model = from[k] + (m.to - from[k]) * t;
      break;
    }
    ASSERT_NEAR(node.node().position().x, model, 2e-3f) << GetParam().name << " frame " << frame;
  }
  ASSERT_EQ(done.size(), moves.size());
  std::vector<int> times(moves.size(), 0);
  for (size_t i = 0; i < done.size(); ++i) {
    const Done& d = done[i];
    ++times[d.move];
    const Planned& m = moves[d.move];
    EXPECT_EQ(d.frame - static_cast<int>(base), m.after + m.frames) << "move " << d.move;
    EXPECT_NEAR(d.seen, m.to, 1e-4f) << "move " << d.move << " sees its own end";
    if (i > 0 && done[i - 1].frame == d.frame) {
      EXPECT_LT(done[i - 1].move, d.move) << "oldest first";
    }
  }
  for (size_t k = 0; k < moves.size(); ++k) EXPECT_EQ(times[k], 1) << "move " << k;
  EXPECT_EQ(tw.liveCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, OverlappingMoves,
                         ::testing::Values(OverlapCase{"Train", train(200, 90)}, OverlapCase{"Short", train(40, 3)},
                                           OverlapCase{"NewerShorter", newerShorter()}, OverlapCase{"Mixed", mixed()},
                                           OverlapCase{"Interleaved", interleaved()}),
                         [](const auto& p) { return std::string(p.param.name); });

class TrainStop : public EngineTest {
 protected:
  // A train of `count` moves, one per frame, each 40 frames long; counts
  // completions. The completion of move `replaceAt` replaces the scene (the
  // train is destroyed at once).
  void run(SceneObject& o, int count, int replaceAt = -1) {
    for (int i = 0; i < count; ++i) {
      engine->tweens()
          .moveAxis(o, 0, i % 2 ? -30.0f : 30.0f, 40 * kDt)
          .setEase(Ease::Linear)
          .onComplete([this, i, replaceAt] {
            ++completed;
            if (i == replaceAt) newScene("next");
          });
      frames(1);
    }
  }
  int completed = 0;
};

// Killed between frames, or in the middle of the walk by another tween's
// completion (after the train's older moves have written, before its newest
// would): none of the train's moves writes or completes again.
TEST_F(TrainStop, AKilledTrainNeitherMovesNorCompletes) {
  for (bool fromCompletion : {false, true}) {
    SceneObject& o = object("train");
    run(o, 60);  // 21 have ended, 39 are live
    ASSERT_EQ(completed, 21);
    if (fromCompletion) {
      SceneObject& k = object("killer");
      engine->tweens().scale(k, {2, 2, 2}, kDt).onComplete([&] { engine->tweens().kill(o); });
      engine->tweens().moveAxis(o, 0, 1000, 40 * kDt).onComplete([this] { ++completed; });
    } else {
      EXPECT_EQ(engine->tweens().kill(o), 39);
    }
    frames(1);
    // Move 21 ends in that frame before the kill; the 1000 one never writes.
    EXPECT_EQ(completed, fromCompletion ? 22 : 21);
    const float x = o.node().position().x;
    EXPECT_LE(std::fabs(x), 30.0f);
    frames(80);
    EXPECT_EQ(o.node().position().x, x) << fromCompletion;
    EXPECT_EQ(completed, fromCompletion ? 22 : 21) << fromCompletion;
    EXPECT_EQ(engine->tweens().liveCount(), 0u);
    scene().destroy(o);
    completed = 0;
  }
}

// The train's object destroyed (at the end of the next frame), or at once by
// the completion of its oldest live move (newer ones of the same train
// follow it in the walk): the rest are dropped without completing, and
// objects made in its memory are not moved.
TEST_F(TrainStop, ADestroyedTrainsMovesAreDropped) {
  for (bool fromOwnCompletion : {false, true}) {
    SceneObject& o = object("train");
    run(o, 60, fromOwnCompletion ? 21 : -1);
    ASSERT_EQ(completed, 21);
    if (!fromOwnCompletion) scene().destroy(o);
    frames(1);
    std::vector<SceneObject*> fresh;
    for (int i = 0; i < 4; ++i) fresh.push_back(&object("fresh"));
    frames(60);
    EXPECT_EQ(completed, 22) << fromOwnCompletion;
    for (SceneObject* f : fresh) EXPECT_EQ(f->node().position().x, 0.0f);
    EXPECT_EQ(engine->tweens().liveCount(), 0u);
    completed = 0;
  }
}

// A frame time below 0 sets the clock back: moves made after it started
// "earlier" and end first, even between older and newer ones of one train.
TEST_F(TrainStop, MovesMadeAfterTheClockWentBackEndOnTime) {
  SceneObject& o = object("train");
  TweenService& tw = engine->tweens();
  std::vector<int> ends(3, -1);
  int frame = 0;
  auto made = [&](size_t k, float to) {
    tw.moveAxis(o, 0, to, 10 * kDt).setEase(Ease::Linear).onComplete([&ends, &frame, k] { ends[k] = frame; });
  };
  made(0, 10);
  tw.update(-5 * kDt);
  made(1, 20);
  made(2, 30);
  for (frame = 1; frame <= 20; ++frame) tw.update(kDt);
  EXPECT_EQ(ends[0], 15);
  EXPECT_EQ(ends[1], 10);
  EXPECT_EQ(ends[2], 10);
}

}  // namespace
}  // namespace haul::coretest::tween_overlap
