// Read-out text written in place.
#include "core/text_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace haul {
namespace {

TEST(DecimalText, ReadsAsToStringWhateverTheLabelHeldBefore) {
  const int values[] = {0, 7, -7, 42, 9999, 10000, -123456, INT_MAX, INT_MIN};
  const std::string before[] = {"", "0", "42", "4", "420", "-", "a label far longer than the small-string buffer"};
  for (int v : values)
    for (const std::string& held : before) {
      SCOPED_TRACE(std::to_string(v) + " over \"" + held + "\"");
      std::string text = held;
      setDecimalText(text, v);
      EXPECT_EQ(text, std::to_string(v));
      setDecimalText(text, v);  // again: a label that already reads so
      EXPECT_EQ(text, std::to_string(v));
    }
}

}  // namespace
}  // namespace haul
