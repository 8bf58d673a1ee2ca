// Writes the game's sound clips (assets/sounds/audio1.wav ... audio8.wav),
// synthesized here so nothing is downloaded.
//   haul_make_sounds DIR
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "sound_synth.h"

// Synthesizes each clip in clipSpecs, encodes it as WAV and writes it to the given directory,
// which is created if needed. A wrong argument count returns 2; a directory or write failure
// returns 1 at once, leaving the clips already written in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: haul_make_sounds DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "haul_make_sounds: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  for (const haul::synth::ClipSpec& spec : haul::synth::clipSpecs()) {
    const auto pcm = haul::synth::makeClip(spec);
    const auto bytes = haul::synth::encodeWav(pcm);
    const std::filesystem::path path = dir / (std::string(spec.name) + ".wav");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // Checked after close, which flushes the buffer, so a failed open, write or flush is caught
    // here.
    if (!out) {
      std::fprintf(stderr, "haul_make_sounds: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %.2f s, %zu bytes\n", path.c_str(), double(pcm.size()) / haul::synth::kSampleRate, bytes.size());
  }
  return 0;
}
