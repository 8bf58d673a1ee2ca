// The sound clip synthesizer: WAV encoding, clip lengths and levels, determinism,
// and that the committed clips are what the generator makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../tools/sound_synth.h"

namespace haul::synth {
namespace {

std::uint32_t readU32(const std::vector<std::uint8_t>& b, size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t readU16(const std::vector<std::uint8_t>& b, size_t at) {
  return std::uint16_t(b[at] | b[at + 1] << 8);
}
std::string readTag(const std::vector<std::uint8_t>& b, size_t at) {
  return std::string(b.begin() + long(at), b.begin() + long(at) + 4);
}

TEST(SoundSynth, EncodesCanonicalPcmWavLittleEndian) {
  const std::vector<std::int16_t> pcm = {0, 1, -1, 32767, -32768};
  const auto wav = encodeWav(pcm, 22050);
  ASSERT_EQ(wav.size(), 44u + 10u);
  EXPECT_EQ(readTag(wav, 0), "RIFF");
  EXPECT_EQ(readU32(wav, 4), 36u + 10u);
  EXPECT_EQ(readTag(wav, 8), "WAVE");
  EXPECT_EQ(readTag(wav, 12), "fmt ");
  EXPECT_EQ(readU32(wav, 16), 16u);
  EXPECT_EQ(readU16(wav, 20), 1);  // PCM
  EXPECT_EQ(readU16(wav, 22), 1);  // mono
  EXPECT_EQ(readU32(wav, 24), 22050u);
  EXPECT_EQ(readU32(wav, 28), 44100u);  // bytes per second
  EXPECT_EQ(readU16(wav, 32), 2);
  EXPECT_EQ(readU16(wav, 34), 16);
  EXPECT_EQ(readTag(wav, 36), "data");
  EXPECT_EQ(readU32(wav, 40), 10u);
  const std::vector<std::uint8_t> data(wav.begin() + 44, wav.end());
  EXPECT_EQ(data, (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80}));
}

// The eight slots the game plays, with the lengths they are made for.
struct Expected {
  const char* name;
  double seconds;
};
const Expected kClips[] = {{"audio1", 1.2},  {"audio2", 0.25}, {"audio3", 0.5}, {"audio4", 0.4},
                           {"audio5", 0.12}, {"audio6", 0.12}, {"audio7", 0.8}, {"audio8", 0.1}};

TEST(SoundSynth, EveryClipHasItsLengthLevelAndQuietEnds) {
  const auto& specs = clipSpecs();
  ASSERT_EQ(specs.size(), std::size(kClips));
  for (size_t i = 0; i < specs.size(); ++i) {
    SCOPED_TRACE(kClips[i].name);
    EXPECT_EQ(std::string(specs[i].name), kClips[i].name);
    const auto pcm = makeClip(specs[i]);
    EXPECT_EQ(long(pcm.size()), std::lround(kClips[i].seconds * kSampleRate));
    int peak = 0;
    double energy = 0;
    for (std::int16_t v : pcm) {
      peak = std::max(peak, std::abs(int(v)));
      energy += double(v) * double(v);
    }
    // Normalised to the clip's own peak, never clipped, and not near silence.
    EXPECT_NEAR(peak, specs[i].peak * 32767, 1.5);
    EXPECT_GT(std::sqrt(energy / double(pcm.size())), 0.05 * 32767);
    // Faded ends: no click when a clip starts or stops.
    EXPECT_EQ(pcm.front(), 0);
    EXPECT_EQ(pcm.back(), 0);
    const auto wav = encodeWav(pcm);
    EXPECT_EQ(readU32(wav, 40), pcm.size() * 2);
    EXPECT_EQ(readU32(wav, 4), wav.size() - 8);
  }
}

TEST(SoundSynth, OutputIsDeterministicAndClipsDiffer) {
  for (const ClipSpec& spec : clipSpecs()) EXPECT_EQ(makeClip(spec), makeClip(spec)) << spec.name;
  // Same length, different sound: the pop and the click must not be one clip twice.
  EXPECT_NE(makeClip(clipSpecs()[4]), makeClip(clipSpecs()[5]));
  Noise a(7), b(7), c(8);
  double da = a.next(), db = b.next(), dc = c.next();
  EXPECT_EQ(da, db);
  EXPECT_NE(da, dc);
}

// The clips under assets/sounds are committed; they must be the generator's
// current output (regenerate with haul_make_sounds assets/sounds). One step of
// tolerance per sample allows for a different maths library.
TEST(SoundSynth, CommittedClipsMatchTheGenerator) {
  for (const ClipSpec& spec : clipSpecs()) {
    SCOPED_TRACE(spec.name);
    const std::string path = std::string(HAUL_SOURCE_DIR) + "/assets/sounds/" + spec.name + ".wav";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path;
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto made = encodeWav(makeClip(spec));
    ASSERT_EQ(file.size(), made.size());
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 44, made.begin()));
    int worst = 0;
    for (size_t at = 44; at + 1 < file.size(); at += 2)
      worst = std::max(worst, std::abs(int(std::int16_t(readU16(file, at))) - int(std::int16_t(readU16(made, at)))));
    EXPECT_LE(worst, 1);
  }
}

}  // namespace
}  // namespace haul::synth
