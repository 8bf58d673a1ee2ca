// Reading a sound clip's file for the player: the clip name must be a plain
// file name inside the sounds folder, and the file a regular file within the
// asset size limit, so that scene data can neither reach outside the folder
// nor make the player swallow a huge file, a pipe or a device.
#pragma once

#include <string>

namespace haul {

// Reads the clip `name` (NAME.wav in `soundsDir`) into `bytes`. On failure
// returns false with one sentence in `problem` that names the file (or the
// clip) and says what is wrong; the game then plays on without that clip.
bool readSoundClip(const std::string& soundsDir, const std::string& name, std::string& bytes, std::string& problem);

}  // namespace haul
