// SDL2_mixer one-shot clip playback with a silent fallback.
#include "app/desktop/audio_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/audio/sound_file.h"

namespace haul {

namespace {

constexpr int kFirstChannels = 16;
constexpr int kMaxChannels = 64;

// Said once per process, however often a device is looked for.
void reportSilent(const char* why) {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "haul: no audio device (%s); playing without sound\n", why);
}

}  // namespace

AudioPlayer::~AudioPlayer() {
  if (device_) {
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : clips_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
  }
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last SDL user cleans up
}

bool AudioPlayer::open(const std::string& soundsDir) {
  dir_ = soundsDir;
  if (device_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reportSilent(SDL_GetError());
    return false;
  }
  audioStarted_ = true;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    reportSilent(Mix_GetError());
    return false;
  }
  device_ = true;
  Mix_AllocateChannels(kFirstChannels);

  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    if (entry.path().extension() == ".wav") clip(entry.path().stem().string());
  }
  return true;
}

Mix_Chunk* AudioPlayer::clip(const std::string& name) {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second;
  if (missing_.count(name)) return nullptr;
  // The file is read with the asset limits (a plain name, a regular file of
  // at most 64 MiB); SDL_mixer decodes it from memory.
  std::string bytes, problem;
  if (!readSoundClip(dir_, name, bytes, problem)) {
    std::fprintf(stderr, "haul: %s\n", problem.c_str());
    missing_.insert(name);
    return nullptr;
  }
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (!chunk) {
    std::fprintf(stderr, "haul: sound clip %s/%s.wav cannot be loaded: %s\n", dir_.c_str(), name.c_str(),
                 Mix_GetError());
    missing_.insert(name);
    return nullptr;
  }
  clips_[name] = chunk;
  return chunk;
}

int AudioPlayer::freeChannel() {
  int count = Mix_AllocateChannels(-1);
  for (int c = 0; c < count; ++c)
    if (!Mix_Playing(c)) return c;
  if (count >= kMaxChannels) return -1;
  Mix_AllocateChannels(std::min(kMaxChannels, count * 2));
  return count;
}

bool AudioPlayer::play(const std::string& name, float volume) {
  if (!device_) return false;
  Mix_Chunk* chunk = clip(name);
  if (!chunk) return false;
  int channel = freeChannel();
  if (channel < 0) return false;  // every channel busy: drop this one
  float v = std::fmin(std::fmax(volume, 0.0f), 1.0f);
  // The volume is set before the channel starts so no sample plays louder.
  Mix_Volume(channel, int(std::lround(v * MIX_MAX_VOLUME)));
  return Mix_PlayChannel(channel, chunk, 0) >= 0;
}

}  // namespace haul
