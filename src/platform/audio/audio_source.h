// An audio source on an object: plays one-shot clips through the engine's
// audio system.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class AudioSource : public Component {
  HAUL_COMPONENT(AudioSource)
 public:
  float volume = 1;
  void playOneShot(const std::string& clip, float volumeScale);
};

}  // namespace haul
