// Notices changes to a game's files on disk: its game file and every scene
// and prefab file of the assets folder (a prefab may be in any scene).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace haul {

class AssetWatcher {
 public:
  // Takes the files as they are now as the starting point.
  void watch(const std::string& assetsDir, const std::string& game);
  // Looks at the files once. Returns the files that changed, appeared or
  // went away since the last report, once they have looked the same on two
  // looks in a row (a generator rewriting many files is one change, seen
  // after it has finished). Empty while nothing changed or while files are
  // still changing.
  std::vector<std::string> poll();
  const std::string& gameFile() const { return gameFile_; }

 private:
  using Stamp = std::pair<long long, long long>;  // modification time, size (-1: no file)
  std::map<std::string, Stamp> scan() const;

  std::string dir_, gameFile_;
  std::map<std::string, Stamp> reported_, lastLook_;
};

}  // namespace haul
