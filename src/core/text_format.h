// Number formatting shared by the money counter and the shop labels.
#pragma once

#include <string>

namespace haul {

// Shortest decimal form that reads back as the same single-precision value,
// without a trailing ".0" (12.3f -> "12.3", 20.0f -> "20").
std::string shortestFloat(float v);

// value / 1000 taken to the nearest tenth, halfway cases to the even tenth.
float thousandsToTenth(int value);

}  // namespace haul
