// Saves what was drawn into the back buffer as a PNG file.
//
// Contract: main thread, GL context current, after drawing a frame and before
// the window swaps (the back buffer is undefined after a swap).
#pragma once

#include <string>

namespace haul {

// Reads width x height pixels from the bottom-left of the back buffer and
// writes them top row first to `path`. Returns false and fills `error` when
// the file cannot be written.
bool writeScreenshotPng(const std::string& path, int width, int height, std::string* error);

}  // namespace haul
