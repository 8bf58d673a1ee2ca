// The emitter helpers: PSControl's double speed and timed bursts,
// ParticleCollector's removal of entering particles, FootStepSmoke's two
// settings by follower speed.
#include "core/path_follower.h"
#include "effects/foot_step_smoke.h"
#include "effects/particle_collector.h"
#include "effects/ps_control.h"
#include "platform/particles/particle_emitter.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

class Particles : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameComponents();
    engine.log().setQuiet(true);
    engine.setActiveScene(std::make_unique<Scene>(engine, "fx", 1));
  }
  Scene& scene() { return *engine.activeScene(); }
  ParticleEmitter& emitter(const std::string& name) {
    ParticleEmitter& e = scene().createObject(name).addComponent<ParticleEmitter>();
    e.Stop();  // it woke playing
    return e;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.0f / 60);
  }
  void runUntil(double t) { testing::runUntil(engine, t); }
  Store store;
  Engine engine{EngineConfig{}, store};
};

TEST_F(Particles, PSControlPlaysAtDoubleSpeedFromTheFirstFrame) {
  ParticleEmitter& e = emitter("burst");
  e.object().addComponent<PSControl>();
  EXPECT_FALSE(e.isPlaying());
  frames(1);
  EXPECT_TRUE(e.isPlaying());
  EXPECT_EQ(e.simulationSpeed, 2);
}

TEST_F(Particles, EachBurstStopsThreeSecondsAfterItsOwnCall) {
  ParticleEmitter& e = emitter("burst");
  PSControl& c = e.object().addComponent<PSControl>();
  frames(1);
  double t0 = engine.time();
  c.partWork(1.5f);
  EXPECT_TRUE(e.isPlaying());
  EXPECT_EQ(e.duration, 1.5f);
  runUntil(t0 + 2);
  c.partWork(4);
  EXPECT_EQ(e.duration, 4);
  runUntil(t0 + 2.95);
  EXPECT_TRUE(e.isPlaying());
  runUntil(t0 + 3.05);
  EXPECT_FALSE(e.isPlaying()) << "the first call's stop, one second after the second call";
  e.Play();
  runUntil(t0 + 4.95);
  EXPECT_TRUE(e.isPlaying());
  runUntil(t0 + 5.05);
  EXPECT_FALSE(e.isPlaying()) << "and the second call's own";
}

TEST_F(Particles, PartWorkRestartsARunningBurst) {
  ParticleEmitter& e = emitter("burst");
  e.looping = false;
  e.duration = 10;
  PSControl& c = e.object().addComponent<PSControl>();
  frames(31);  // half a second at double speed: a second of the emitter's own time
  c.partWork(0.5f);
  frames(12);  // 0.4 s of emitter time: still within the new duration, counted from the restart
  EXPECT_TRUE(e.isPlaying());
  frames(4);
  EXPECT_FALSE(e.isPlaying()) << "a non-looping burst ends on its own duration";
}

// An emitter at the origin shooting straight up at 1 unit/s, four particles
// per frame, and a tall zone from y 0.5 to 10: particles enter it half a
// second after they are born, four in the same event.
class Collector : public Particles {
 protected:
  void SetUp() override {
    Particles::SetUp();
    SceneObject& zone = scene().createObject("zone");
    zone.node().setPosition({0, 5.25f, 0});
    zone.node().setLocalScale({4, 9.5f, 4});
    ps = &emitter("fountain");
    ps->startSpeed = 1;
    ps->startLifetime = 20;
    ps->spreadAngle = 0;
    ps->rateOverTime = 240;
    ps->triggerZones.push_back(&zone);
    collector = &ps->object().addComponent<ParticleCollector>();
    ps->Play();
  }
  int inside() const {
    int n = 0;
    for (const Particle& p : ps->particles()) n += p.position.y >= 0.5f;
    return n;
  }
  // Particles below the zone: those younger than half a second.
  int below() const { return static_cast<int>(ps->particles().size()) - inside(); }
  ParticleEmitter* ps = nullptr;
  ParticleCollector* collector = nullptr;
};

TEST_F(Collector, EveryParticleEnteringInAnEventIsRemoved) {
  frames(90);  // 1.5 s: a second's worth has reached the zone, four at a time
  EXPECT_EQ(inside(), 0);
  EXPECT_NEAR(below(), 120, 4) << "the young ones on their way are left alone";
}

TEST_F(Collector, ParticlesAlreadyInsideStayWhileNewOnesAreRemoved) {
  collector->setEnabled(false);
  frames(60);
  const int before = inside();
  ASSERT_GT(before, 100);
  collector->setEnabled(true);
  frames(60);
  EXPECT_EQ(inside(), before) << "those inside before were not entering: untouched";
  EXPECT_NEAR(below(), 120, 4);
  for (const Particle& p : ps->particles()) EXPECT_GT(p.remainingLifetime, 0);
}

TEST_F(Particles, FootStepSmokeTakesTheMovingSettingOnlyAboveSpeedOne) {
  ParticleEmitter& e = emitter("smoke");
  FootStepSmoke& smoke = e.object().addComponent<FootStepSmoke>();
  PathFollower& f = scene().createObject("walker").addComponent<PathFollower>();
  smoke.pathFollower = &f;
  struct Case {
    float speed;
    float lifetime, startSpeed;
  } cases[] = {{0, 0.4f, 3}, {1, 0.4f, 3}, {1.01f, 0.6f, 0.25f}, {12, 0.6f, 0.25f}, {-5, 0.4f, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    f.setSpeed(c.speed);
    frames(1);
    EXPECT_EQ(e.startLifetime, c.lifetime);
    EXPECT_EQ(e.startSpeed, c.startSpeed);
  }
}

}  // namespace
}  // namespace haul::testing
