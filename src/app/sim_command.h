// `haul sim`: a headless, deterministic run with an input script, watches
// and a JSON report (see the README for the options and the report).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace haul {

int runSimCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace haul
