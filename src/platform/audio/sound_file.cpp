// Bounded reads of sound clip files.
#include "platform/audio/sound_file.h"

#include "platform/scenefile/asset_library.h"
#include "platform/util/file_read.h"

namespace haul {

// Loads a named clip's file into memory, checking the name before it becomes part of a path; each
// failure returns false with a sentence in problem.
bool readSoundClip(const std::string& soundsDir, const std::string& name, std::string& bytes, std::string& problem) {
  bytes.clear();
  problem.clear();
  if (std::string why = assetNameProblem(name); !why.empty()) {
    problem = "sound clip \"" + escapeForDisplay(name) + "\" is not a clip name (" + why + "); playing on without it";
    return false;
  }
  const std::string path = soundsDir + "/" + name + ".wav";
  std::string why;
  if (readFileLimited(path, kMaxAssetFileBytes, bytes, why)) return true;
  // An empty why after a failed read is reported as a missing file.
  problem =
      "sound clip " + path + " cannot be loaded (" + (why.empty() ? "no such file" : why) + "); playing on without it";
  return false;
}

}  // namespace haul
