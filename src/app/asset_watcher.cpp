// Polling file stamps: cheap enough for a few dozen files a few times a second.
#include "app/asset_watcher.h"

#include <filesystem>

namespace haul {
namespace fs = std::filesystem;

// Compares stamps of the watched files between looks. watch() must run before poll(), since it
// sets the folder and both maps that poll() compares with. lastLook_ tells whether files are still
// changing, while reported_ holds the state the caller last heard of.
void AssetWatcher::watch(const std::string& assetsDir, const std::string& game) {
  dir_ = assetsDir;
  gameFile_ = (fs::path(assetsDir) / "games" / (game + ".json")).string();
  reported_ = lastLook_ = scan();
}

std::map<std::string, AssetWatcher::Stamp> AssetWatcher::scan() const {
  std::map<std::string, Stamp> out;
  auto stamp = [&](const fs::path& p) {
    std::error_code ec;
    auto size = fs::file_size(p, ec);
    if (ec) {
      // A missing game file still gets an entry, so its loss shows as a changed stamp; a missing
      // scene or prefab has no entry at all.
      out[p.string()] = {0, -1};
      return;
    }
    auto time = fs::last_write_time(p, ec);
    out[p.string()] = {ec ? 0 : static_cast<long long>(time.time_since_epoch().count()), static_cast<long long>(size)};
  };
  stamp(gameFile_);
  for (const char* folder : {"scenes", "prefabs"}) {
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(dir_) / folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".json") stamp(it->path());
  }
  return out;
}

std::vector<std::string> AssetWatcher::poll() {
  std::map<std::string, Stamp> now = scan();
  // A look that differs is only remembered; the next equal look reports it.
  if (now != lastLook_) {
    lastLook_ = std::move(now);
    return {};
  }
  std::vector<std::string> changed;
  for (const auto& [path, s] : now) {
    auto it = reported_.find(path);
    if (it == reported_.end() || it->second != s) changed.push_back(path);
  }
  for (const auto& [path, s] : reported_)
    if (!now.count(path)) changed.push_back(path);
  reported_ = std::move(now);
  return changed;
}

}  // namespace haul
