// Number formatting shared by the money counter and the shop labels.
#pragma once

#include <string>

namespace haul {

// Shortest decimal form that reads back as the same single-precision value,
// without a trailing ".0" (12.3f -> "12.3", 20.0f -> "20").
std::string shortestFloat(float v);

// value / 1000 taken to the nearest tenth, halfway cases to the even tenth.
float thousandsToTenth(int value);

// Makes `text` read `value` in decimal (as std::to_string writes it). A
// read-out rewritten every frame mostly shows what it showed: then nothing
// is built or copied.
void setDecimalText(std::string& text, int value);

}  // namespace haul
