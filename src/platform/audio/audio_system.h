// One-shot sound events. Game code asks for a clip at a volume; the desktop
// player plays the events through SDL2_mixer and the headless runner records
// them. Clips are named after their files in assets/sounds/ (without .wav).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace haul {

struct SoundEvent {
  double time = 0;
  std::string clip;
  float volume = 1;
};

class AudioSystem {
 public:
  void play(double time, const std::string& clip, float volume);
  // Events since the last drain, in order.
  std::vector<SoundEvent> drain();
  size_t pending() const { return pending_.size(); }
  std::function<void(const SoundEvent&)> onPlay;

 private:
  std::vector<SoundEvent> pending_;
};

}  // namespace haul
