// Queues sound events for the player or the recorder.
#include "platform/audio/audio_system.h"

namespace haul {

void AudioSystem::play(double time, const std::string& clip, float volume) {
  SoundEvent e{time, clip, volume};
  if (onPlay) onPlay(e);
  pending_.push_back(std::move(e));
  // Nobody drains in headless runs; keep the queue bounded.
  if (pending_.size() > 4096) pending_.erase(pending_.begin(), pending_.begin() + 2048);
}

std::vector<SoundEvent> AudioSystem::drain() {
  std::vector<SoundEvent> out;
  out.swap(pending_);
  return out;
}

}  // namespace haul
