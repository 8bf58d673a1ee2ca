// Sound clip files are read with the asset limits: a clip that is too big, not
// a regular file, missing or badly named is one sentence, never an abort.
#include "platform/audio/sound_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace haul {
namespace {
namespace fs = std::filesystem;

class SoundFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("haul-sounds-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(SoundFileTest, APlainClipIsReadWhole) {
  std::ofstream(dir / "horn.wav", std::ios::binary) << std::string("RIFF\0\0\0\0WAVE", 12);
  std::string bytes, problem;
  ASSERT_TRUE(readSoundClip(dir.string(), "horn", bytes, problem)) << problem;
  EXPECT_EQ(bytes, std::string("RIFF\0\0\0\0WAVE", 12));
  EXPECT_EQ(problem, "");
}

TEST_F(SoundFileTest, EachRefusedClipIsOneSentenceNamingTheFile) {
  // A sparse file one byte past the limit: no disk space, but its size counts.
  { std::ofstream big(dir / "huge.wav", std::ios::binary); }
  fs::resize_file(dir / "huge.wav", (size_t{64} << 20) + 1);
  std::ofstream(dir / "limit.wav", std::ios::binary);
  fs::resize_file(dir / "limit.wav", size_t{64} << 20);
  ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  fs::create_directories(dir / "folder.wav");
  const std::string d = dir.string();
  struct Case {
    const char* clip;
    std::string says;  // empty: read
  } cases[] = {
      {"huge", "sound clip " + d + "/huge.wav cannot be loaded (it is larger than 64 MiB); playing on without it"},
      {"limit", ""},
      {"pipe",
       "sound clip " + d +
           "/pipe.wav cannot be loaded (it is a pipe, socket or device, not a regular file); playing on without it"},
      {"folder",
       "sound clip " + d + "/folder.wav cannot be loaded (it is a folder, not a file); playing on without it"},
      {"none", "sound clip " + d + "/none.wav cannot be loaded (no such file); playing on without it"},
      {"../huge",
       "sound clip \"../huge\" is not a clip name (a name may not hold \"/\" or \"..\"); playing on without it"},
      {"", "sound clip \"\" is not a clip name (the name is empty); playing on without it"},
  };
  for (const Case& c : cases) {
    std::string bytes = "left over", problem;
    EXPECT_EQ(readSoundClip(d, c.clip, bytes, problem), c.says.empty()) << c.clip;
    EXPECT_EQ(problem, c.says) << c.clip;
    if (!c.says.empty()) {
      EXPECT_TRUE(bytes.empty()) << c.clip;
    }
  }
}

}  // namespace
}  // namespace haul
