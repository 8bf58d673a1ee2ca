// The `haul store` command: list, read and edit a store file from the shell.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace haul {

// Runs `haul store`; `args` are the words after "store":
//   --store FILE (list | get KEY | set KEY int|float VALUE | delete-all)
// `list` prints "KEY int VALUE" / "KEY float VALUE" lines sorted by key; `get`
// prints the value alone; `set` and `delete-all` save at once. Errors are one
// sentence on `err`. Returns the exit code: 0 done, 1 the store could not be
// used (or the key is missing), 2 a bad command line. Floats print in the
// shortest form that reads back to the same float.
int runStoreCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace haul
