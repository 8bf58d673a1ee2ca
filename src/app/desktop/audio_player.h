// One-shot sound clip playback through SDL2_mixer, silent when there is no
// audio device.
//
// Contract: main thread only. open() once; play() any time after, also when
// open() found no device (then it does nothing). Clips are WAV files named
// NAME.wav in the directory given to open(); all of them are loaded there,
// a name not found then is looked for again on its first play.
#pragma once

#include <map>
#include <set>
#include <string>

struct Mix_Chunk;

namespace haul {

class AudioPlayer {
 public:
  AudioPlayer() = default;
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // Opens the audio device and loads the clips of `soundsDir`. Without a
  // device it prints one line to stderr and returns false; the player then
  // stays silent.
  bool open(const std::string& soundsDir);

  // Plays clip `name` once at `volume` (0..1) on a free channel, on top of
  // whatever is playing. Returns false when nothing was started.
  bool play(const std::string& name, float volume);

  bool hasDevice() const { return device_; }
  int clipCount() const { return int(clips_.size()); }

 private:
  Mix_Chunk* clip(const std::string& name);
  int freeChannel();

  bool device_ = false;
  bool audioStarted_ = false;
  std::string dir_;
  std::map<std::string, Mix_Chunk*> clips_;
  std::set<std::string> missing_;  // names already reported as missing
};

}  // namespace haul
