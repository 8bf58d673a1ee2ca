// CPU particles with emission, motion, lifetime and trigger zones.
#include "platform/particles/particle_emitter.h"

#include <cmath>

#include "platform/frame/engine.h"
#include "platform/render/draw_registry.h"

namespace haul {

// Simulates particles on the CPU: an update emits new ones at the node, moves them under gravity,
// reports entries into trigger zones and drops the expired; appendDrawData() turns the living ones
// into draw entries. particles_ and inside_ run in parallel, one flag per particle, so they grow
// and shrink together. entered_ holds indices into particles_ and is filled only around the
// onParticleTrigger() calls, so the entered-particle getter and setter have an effect only during
// that callback.
HAUL_REGISTER_COMPONENT(ParticleEmitter)
void ParticleEmitter::describe(TypeBuilder<ParticleEmitter>& t) {
  t.field("playOnAwake", &ParticleEmitter::playOnAwake)
      .field("looping", &ParticleEmitter::looping)
      .field("duration", &ParticleEmitter::duration)
      .field("startLifetime", &ParticleEmitter::startLifetime)
      .field("startSpeed", &ParticleEmitter::startSpeed)
      .field("startSize", &ParticleEmitter::startSize)
      .field("simulationSpeed", &ParticleEmitter::simulationSpeed)
      .field("rateOverTime", &ParticleEmitter::rateOverTime)
      .field("gravityModifier", &ParticleEmitter::gravityModifier)
      .field("spreadAngle", &ParticleEmitter::spreadAngle)
      .field("color", &ParticleEmitter::color)
      .field("triggerZones", &ParticleEmitter::triggerZones)
      .op("Play", &ParticleEmitter::Play)
      .op("Stop", &ParticleEmitter::Stop);
}

void ParticleEmitter::awake() {
  if (playOnAwake) Play();
}

void ParticleEmitter::onEnable() {
  engine().drawRegistry().particles.add(this, drawSlot);
}
void ParticleEmitter::onDisable() {
  engine().drawRegistry().particles.remove(drawSlot);
}

void ParticleEmitter::Play() {
  // Calling this while already playing does not restart the duration clock.
  if (!playing_) time_ = 0;
  playing_ = true;
}

// Ends emission only; living particles play out in update().
void ParticleEmitter::Stop() {
  playing_ = false;
}

bool ParticleEmitter::insideZone(Vec3 p) const {
  for (auto& z : triggerZones) {
    SceneObject* o = z.get();
    if (!o || !o->activeInHierarchy()) continue;
    Vec3 c = o->node().position();
    // The zone's scale is its full box size, so a scale of 4 reaches 2 units each way. The box
    // stays axis-aligned whatever the zone's rotation.
    Vec3 h = o->node().lossyScale() * 0.5f;
    if (std::fabs(p.x - c.x) <= std::fabs(h.x) && std::fabs(p.y - c.y) <= std::fabs(h.y) &&
        std::fabs(p.z - c.z) <= std::fabs(h.z))
      return true;
  }
  return false;
}

void ParticleEmitter::update() {
  float dt = deltaTime() * simulationSpeed;
  if (playing_) {
    time_ += dt;
    if (!looping && time_ >= duration) playing_ = false;
    // Carries fractions between frames: at rate 30 and dt 0.02 each frame adds 0.6, so the second
    // reaches 1.2, emits one and keeps 0.2.
    emitAccumulator_ += dt * rateOverTime;
    // The node's world pose only on frames that emit: it walks the parent
    // chain, and most frames of a slow emitter emit nothing.
    Vec3 origin;
    Quat rot;
    // Same test as the loop, so origin and rot are set whenever it emits.
    if (emitAccumulator_ >= 1 && particles_.size() < 512) {
      origin = node().position();
      rot = node().rotation();
    }
    while (emitAccumulator_ >= 1 && particles_.size() < 512) {
      emitAccumulator_ -= 1;
      // A small deterministic random cone around the up axis.
      auto rnd = [&] {
        seed_ = seed_ * 1664525u + 1013904223u;
        return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
      };
      float a = rnd() * 2 * kPi, s = std::sin(spreadAngle * kDegToRad) * rnd();
      // The sideways part is at most sin(spreadAngle) against 1 upwards: 30 degrees gives 0.5, a
      // tilt of about 26.6 degrees.
      Vec3 dir = normalize(Vec3{std::cos(a) * s, 1, std::sin(a) * s});
      particles_.push_back({origin, rot.rotate(dir) * startSpeed, startLifetime, startLifetime});
      // Starts as outside, so a particle already in a zone after its first step counts as
      // entering.
      inside_.push_back(0);
    }
  }
  entered_.clear();
  Vec3 g = Vec3{0, -9.81f, 0} * gravityModifier;
  if (triggerZones.empty()) {
    // No zone can be entered: one pass moves the particles and drops the
    // dead, and no particle is inside anything.
    size_t w = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
      Particle p = particles_[i];
      p.remainingLifetime -= dt;
      p.velocity += g * dt;
      p.position += p.velocity * dt;
      if (p.remainingLifetime > 0) particles_[w++] = p;
    }
    particles_.resize(w);
    // Cleared flags let particles count as entering if zones are added later.
    inside_.assign(w, 0);
    return;
  }
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    p.remainingLifetime -= dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    bool in = insideZone(p.position);
    if (in && !inside_[i]) entered_.push_back(i);
    inside_[i] = in;
  }
  // The dead are removed only after the callbacks, so the indices hold and a handler can end or
  // extend a particle through its remainingLifetime.
  if (!entered_.empty())
    for (auto& c : object().components())
      if (c.get() != this && c->isActiveAndEnabled()) c->onParticleTrigger();
  // Compaction moves particles, which would leave these indices stale.
  entered_.clear();
  size_t w = 0;
  for (size_t i = 0; i < particles_.size(); ++i)
    if (particles_[i].remainingLifetime > 0) {
      if (w != i) {  // nothing moves until the first dead particle
        particles_[w] = particles_[i];
        inside_[w] = inside_[i];
      }
      ++w;
    }
  particles_.resize(w);
  inside_.resize(w);
}

std::vector<Particle> ParticleEmitter::getEnteredParticles() const {
  std::vector<Particle> out;
  for (size_t i : entered_) out.push_back(particles_[i]);
  return out;
}

void ParticleEmitter::setEnteredParticles(const std::vector<Particle>& list) {
  // Pairs by position with the list from getEnteredParticles(), so its order must be kept; surplus
  // entries are ignored.
  for (size_t k = 0; k < list.size() && k < entered_.size(); ++k) particles_[entered_[k]] = list[k];
}

void ParticleEmitter::appendDrawData(RenderList& out) const {
  for (const Particle& p : particles_) {
    float life = p.startLifetime > 0 ? p.remainingLifetime / p.startLifetime : 0;
    Color c = color;
    // Full alpha until a third of the life has passed, then a linear fade: half the life left
    // gives 0.75.
    c.a *= clamp01(life * 1.5f);
    out.particles.push_back({p.position, startSize, c});
  }
}

}  // namespace haul
