// Sound-effect slots and the mute flag.
#include "core/sound_manager.h"

#include "core/singleton.h"

namespace haul {

Handle<SoundManager> SoundManager::instance;

HAUL_REGISTER_COMPONENT(SoundManager)
void SoundManager::describe(TypeBuilder<SoundManager>& t) {
  t.field("sound", &SoundManager::sound)
      .field("audio1", &SoundManager::audio1)
      .field("audio2", &SoundManager::audio2)
      .field("audio3", &SoundManager::audio3)
      .field("audio4", &SoundManager::audio4)
      .field("audio5", &SoundManager::audio5)
      .field("audio6", &SoundManager::audio6)
      .field("audio7", &SoundManager::audio7)
      .field("audio8", &SoundManager::audio8)
      .op("SoundOnOff", &SoundManager::SoundOnOff);
}

void SoundManager::awake() {
  if (!makeSingleton(*this, instance)) return;
  audioSource = getComponent<AudioSource>();
  if (!audioSource) audioSource = &object().addComponent<AudioSource>();
}

void SoundManager::playSoundFX(const std::string& clip, float volume) {
  if (!sound) return;
  if (AudioSource* a = audioSource.get()) a->playOneShot(clip, volume);
}

}  // namespace haul
