// A visual check of the desktop pieces: opens the window, draws a sample
// street scene with an interface for 30 frames, saves a screenshot.
#pragma once

#include <string>

namespace haul {

// Runs the check and writes the last frame to `pngPath`. Prints the frame
// times (draw and interface work up to glFinish, without the swap) to stdout.
// Returns 0 on success, 1 with a sentence on stderr when the window, the
// renderer or the screenshot fails. Sounds come from $HAUL_ASSETS/sounds or
// ./assets/sounds; without them, or without a device, it runs silent.
int runDesktopSelfTest(const std::string& pngPath);

}  // namespace haul
