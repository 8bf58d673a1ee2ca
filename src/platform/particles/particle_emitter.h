// A particle emitter: play, stop, main settings (duration, looping, start
// lifetime, start speed, simulation speed), and trigger zones that report
// particles entering them. Particles are simulated on the CPU each frame
// (they are few: fountains, smoke puffs) and drawn by the desktop player.
#pragma once

#include <vector>

#include "platform/object/component_type.h"
#include "platform/render/render_list.h"

namespace haul {

struct Particle {
  Vec3 position;
  Vec3 velocity;
  float remainingLifetime = 0;
  float startLifetime = 1;
};

class ParticleEmitter : public Component {
  HAUL_COMPONENT(ParticleEmitter)
 public:
  bool playOnAwake = true;
  bool looping = true;
  float duration = 5;
  float startLifetime = 1;
  float startSpeed = 5;
  float startSize = 0.2f;
  float simulationSpeed = 1;
  float rateOverTime = 20;
  float gravityModifier = 0;
  float spreadAngle = 25;  // degrees around the node's up axis
  Color color{1, 0.85f, 0.2f, 1};
  // Zones: objects whose shapes' bounding boxes collect particles (trigger
  // module). Particles that enter one are reported to onParticleTrigger of
  // the components on this object.
  std::vector<Handle<SceneObject>> triggerZones;

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  const std::vector<Particle>& particles() const { return particles_; }
  // During onParticleTrigger: the particles that entered a zone in this
  // event; set their remainingLifetime to 0 and write them back to remove them.
  std::vector<Particle> getEnteredParticles() const;
  void setEnteredParticles(const std::vector<Particle>& list);

  void awake() override;
  void update() override;
  void onEnable() override;
  void onDisable() override;
  long drawSlot = -1;
  void appendDrawData(RenderList& out) const;

 private:
  bool insideZone(Vec3 p) const;
  bool playing_ = false;
  float time_ = 0, emitAccumulator_ = 0;
  uint32_t seed_ = 12345;
  std::vector<Particle> particles_;
  std::vector<uint8_t> inside_;
  std::vector<size_t> entered_;
};

}  // namespace haul
