// Number formatting shared by the money counter and the shop labels.
#include "core/text_format.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace haul {

std::string shortestFloat(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  // to_chars may choose exponent form for large values; the counter never
  // shows those, but keep a plain form for safety.
  if (s.find('e') != std::string::npos) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    s.assign(buf, r.ptr);
  }
  return s;
}

void setDecimalText(std::string& text, int value) {
  char buf[16];  // "-2147483648" and more
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  const std::string_view digits(buf, static_cast<size_t>(r.ptr - buf));
  if (text != digits) text.assign(digits);
}

float thousandsToTenth(int value) {
  // value / 100 is exact in double for every int; nearbyint rounds half to even.
  double tenths = std::nearbyint(static_cast<double>(value) / 100.0);
  return static_cast<float>(tenths / 10.0);
}

}  // namespace haul
