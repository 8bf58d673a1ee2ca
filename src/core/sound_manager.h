// Eight sound-effect slots played through one audio source, and the sound
// on/off flag the two sound buttons toggle.
#pragma once

#include "platform/audio/audio_source.h"
#include "platform/object/component_type.h"

namespace haul {

class SoundManager : public Component {
  HAUL_COMPONENT(SoundManager)
 public:
  static Handle<SoundManager> instance;

  Handle<AudioSource> audioSource;
  bool sound = true;
  std::string audio1, audio2, audio3, audio4, audio5, audio6, audio7, audio8;

  void playSoundFX(const std::string& clip, float volume);
  void SoundOnOff() { sound = !sound; }

  void awake() override;
};

}  // namespace haul
