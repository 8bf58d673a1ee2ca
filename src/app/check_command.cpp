// Validates asset files and says what is wrong, file and place.
#include "app/check_command.h"

#include <ostream>

#include "app/game_session.h"

namespace haul {

// Sorts the arguments into an assets folder and a list of files, then hands both to checkAssets,
// which also fills in the count of files. Returns 2 for a bad command line, 1 when there are
// problems and 0 otherwise.
int runCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string assets;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--assets") {
      if (i + 1 >= args.size()) {
        err << "haul check: --assets needs a folder.\n";
        return 2;
      }
      // The increment steps over the folder name, so it is not taken for a file.
      assets = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      err << "haul check: unknown option \"" << args[i] << "\".\nusage: haul check [--assets DIR] [FILE...]\n";
      return 2;
    } else {
      files.push_back(args[i]);
    }
  }
  int checked = 0;
  auto problems = checkAssets(findAssetsDir(assets), files, checked);
  for (auto& p : problems) err << p << "\n";
  if (!problems.empty()) return 1;
  out << "haul check: " << checked << " files, no problems\n";
  return 0;
}

}  // namespace haul
