// `haul play`: the desktop window where a display exists; without one (or
// without the desktop build) it plays the chosen game's demo (named in its
// game file) headless with progress lines, on an empty store in memory.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace haul {

int runPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace haul
