// The emitter's own simulation: particles start where the node is on the
// frame they are emitted, and the living ones keep their order and state
// while older ones die.
#include "../support/engine_fixture.h"
#include "platform/particles/particle_emitter.h"

namespace haul::coretest {
namespace {

class EmitterTest : public EngineTest {};

TEST_F(EmitterTest, ParticlesStartAtTheNodeAsItStandsWhenTheyAreEmitted) {
  SceneObject& carrier = object("carrier");
  SceneObject& holder = object("holder");
  holder.node().setParent(&carrier.node());
  holder.node().setLocalPosition({0, 1, 0});
  ParticleEmitter& e = holder.addComponent<ParticleEmitter>();
  e.startSpeed = 0;     // particles stay where they were born
  e.rateOverTime = 15;  // one every 4 frames at 60 Hz: most frames emit nothing
  e.startLifetime = 100;
  size_t seen = 0;
  for (int f = 0; f < 60; ++f) {
    // The parent moves every frame, the emitter's own node never.
    carrier.node().setPosition({static_cast<float>(f), 0, 2.0f * static_cast<float>(f)});
    frames(1);
    const auto& ps = e.particles();
    for (; seen < ps.size(); ++seen) {
      EXPECT_FLOAT_EQ(ps[seen].position.x, static_cast<float>(f)) << "particle " << seen;
      EXPECT_FLOAT_EQ(ps[seen].position.y, 1.0f);
      EXPECT_FLOAT_EQ(ps[seen].position.z, 2.0f * static_cast<float>(f));
    }
  }
  EXPECT_GE(seen, 10u);
}

TEST_F(EmitterTest, DyingParticlesLeaveTheLivingInOrder) {
  SceneObject& o = object("emitter");
  ParticleEmitter& e = o.addComponent<ParticleEmitter>();
  e.startSpeed = 0;
  e.rateOverTime = 60;  // one a frame
  e.startLifetime = 0.5f;
  for (int f = 0; f < 20; ++f) {
    o.node().setPosition({static_cast<float>(f), 0, 0});
    frames(1);
  }
  // Born on frames 0..19, half a second of life: the newest ~30 frames live,
  // oldest first, each where the node stood on its frame.
  const auto& ps = e.particles();
  ASSERT_FALSE(ps.empty());
  for (size_t i = 1; i < ps.size(); ++i) {
    EXPECT_FLOAT_EQ(ps[i].position.x, ps[i - 1].position.x + 1) << i;
    EXPECT_LT(ps[i - 1].remainingLifetime, ps[i].remainingLifetime) << i;
  }
  for (int f = 20; f < 50; ++f) frames(1);
  o.node().setPosition({100, 0, 0});
  e.rateOverTime = 0;
  frames(40);
  EXPECT_TRUE(e.particles().empty());
}

}  // namespace
}  // namespace haul::coretest
