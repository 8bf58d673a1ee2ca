// `haul check [FILE...]`: validates game, scene and prefab files.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace haul {

int runCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace haul
