// Sound-effect slots and the mute flag.
#include "core/sound_manager.h"

#include <filesystem>

#include "core/check_rules.h"
#include "core/singleton.h"
#include "platform/frame/engine.h"
#include "platform/scenefile/asset_library.h"
#include "platform/util/file_read.h"

namespace haul {

Handle<SoundManager> SoundManager::instance;

namespace {

// A slot that is set names a clip file in the sounds folder; an unknown clip
// would play nothing. An empty slot is a silent event, which a scene may
// want, and so is a build without a sounds folder.
void checkSoundManager(const SoundManager& m, CheckContext& ctx) {
  const std::string* slots[] = {&m.audio1, &m.audio2, &m.audio3, &m.audio4, &m.audio5, &m.audio6, &m.audio7, &m.audio8};
  const std::string sounds = ctx.scene().engine().assets().dir() + "/sounds";
  std::error_code ec;
  const bool haveSounds = std::filesystem::is_directory(sounds, ec);
  for (size_t i = 0; i < 8; ++i) {
    const std::string field = "audio" + std::to_string(i + 1);
    const std::string& clip = *slots[i];
    if (clip.empty()) continue;
    if (std::string why = assetNameProblem(clip); !why.empty()) {
      ctx.problem(field, "\"" + escapeForDisplay(clip) + "\" is not a clip name (" + why + ")");
      continue;
    }
    const std::string file = sounds + "/" + clip + ".wav";
    if (haveSounds && !std::filesystem::is_regular_file(file, ec)) ctx.problem(field, "no sound file " + file);
  }
}

}  // namespace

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
      .op("SoundOnOff", &SoundManager::SoundOnOff)
      .check(&checkSoundManager);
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
