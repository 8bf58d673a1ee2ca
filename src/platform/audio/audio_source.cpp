// One-shot playback through the audio system.
#include "platform/audio/audio_source.h"

#include "platform/audio/audio_system.h"
#include "platform/frame/engine.h"

namespace haul {

// Turns a clip request into a play call on the engine's audio system, stamped with the game clock.
HAUL_REGISTER_COMPONENT(AudioSource)
void AudioSource::describe(TypeBuilder<AudioSource>& t) {
  t.field("volume", &AudioSource::volume);
}

void AudioSource::playOneShot(const std::string& clip, float volumeScale) {
  if (clip.empty()) return;
  // A volume of 0.5 with a scale of 0.5 plays at 0.25.
  engine().audio().play(engine().time(), clip, volume * volumeScale);
}

}  // namespace haul
