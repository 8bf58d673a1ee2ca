// Back buffer to PNG through stb_image_write.
#include "app/desktop/screenshot.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace haul {

bool writeScreenshotPng(const std::string& path, int width, int height, std::string* error) {
  if (width <= 0 || height <= 0) {
    if (error) *error = "nothing to capture: the window has no pixels";
    return false;
  }
  const size_t row = size_t(width) * 4;
  std::vector<unsigned char> pixels(row * size_t(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows run bottom to top; PNG rows top to bottom.
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < height; ++y) std::memcpy(&flipped[size_t(y) * row], &pixels[size_t(height - 1 - y) * row], row);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;  // the window is opaque
  if (!stbi_write_png(path.c_str(), width, height, 4, flipped.data(), int(row))) {
    if (error) *error = "cannot write the screenshot " + path;
    return false;
  }
  return true;
}

}  // namespace haul
