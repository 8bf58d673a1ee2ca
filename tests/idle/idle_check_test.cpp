// `haul check` rejects idle maps whose road manager or gates would index
// past their arrays or follow missing references, naming file and place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/check_command.h"

namespace haul {
using Json = nlohmann::json;
namespace {
namespace fs = std::filesystem;

std::string assets() {
  return std::string(HAUL_SOURCE_DIR) + "/assets";
}

// Parses the file anew on each call, so a case can damage its copy without touching the asset or
// the next case. A file that cannot be read makes the parser throw.
Json readScene(const std::string& name) {
  std::ifstream in(assets() + "/scenes/" + name + ".json");
  return Json::parse(in);
}

// One way to damage a map that is otherwise valid, with the place and the wording the checker has
// to report for it.
struct BrokenMap {
  const char* name;
  const char* scene;
  const char* object;  // whose component of type `component` is broken
  const char* component;
  std::function<void(Json& fields)> breakIt;
  const char* where;  // below /objects/N/components/0/fields/
  const char* what;
};

TEST(IdleCheck, BrokenRoadManagersAndGatesAreRejectedWithTheirPlace) {
  // The arrays of five lose their last entry, index 4, which leaves them one short. The other
  // cases keep the length and spoil a single reference, so the place they expect includes its
  // index.
  const BrokenMap cases[] = {
      {"four menus", "idle_map1", "carManager", "CarManager", [](Json& f) { f["Menus"].erase(4); }, "Menus",
       "has 4 entries; the road manager needs 5"},
      {"a missing path", "idle_map1", "carManager", "CarManager", [](Json& f) { f["Paths"][2] = nullptr; }, "Paths/2",
       "missing"},
      {"two paths", "idle_map3", "carManager", "CarManager2", [](Json& f) { f["Paths"].erase(4); }, "Paths", "needs 5"},
      {"untagged tier template", "idle_map1", "carManager", "CarManager",
       [](Json& f) { f["CarPrefab"][1] = "prefab:idle_body2"; }, "CarPrefab/1", "tagged \"Untagged\", not \"Car02\""},
      {"car-tagged body model", "idle_map3", "carManager", "CarManager2",
       [](Json& f) { f["CarObjs"][0] = "prefab:idle_car2"; }, "CarObjs/0", "must not bear a car tag"},
      {"a gate without the gate tag", "idle_map3", "carManager", "CarManager2",
       [](Json& f) { f["MoneyPoints"][3] = "ground"; }, "MoneyPoints/3", "tag \"Income\""},
      {"a gate with four popups", "idle_map1", "gate0_0", "MoneyCol", [](Json& f) { f["MoneyValue"].erase(4); },
       "MoneyValue", "needs 5"},
  };
  // The process id keeps test processes that run side by side out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("haul-idle-check-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  for (const auto& c : cases) {
    Json scene = readScene(c.scene);
    // Gates sit inside their group; find the object wherever it is.
    std::string pointer;
    // A std::function, because the search calls itself by name to go down into children. It works
    // on references throughout, so the damage lands in the scene that is written out below.
    std::function<bool(Json&, const std::string&)> find = [&](Json& list, const std::string& at) {
      for (size_t i = 0; i < list.size(); ++i) {
        std::string here = at + "/" + std::to_string(i);
        if (list[i]["id"] == c.object) {
          Json& comps = list[i]["components"];
          for (size_t k = 0; k < comps.size(); ++k)
            if (comps[k]["type"] == c.component) {
              c.breakIt(comps[k]["fields"]);
              // Built from the indices met on the way down, for example
              // /objects/3/components/0/fields/Paths/2 for a top-level object at index 3.
              pointer = here + "/components/" + std::to_string(k) + "/fields/" + c.where;
              return true;
            }
          // The object exists but lacks the component. The search reports failure, so the
          // assertion below names the case instead of checking an undamaged map.
          return false;
        }
        // The contains test comes first because indexing a missing key would add a null "children"
        // to the scene.
        if (list[i].contains("children") && find(list[i]["children"], here + "/children")) return true;
      }
      return false;
    };
    ASSERT_TRUE(find(scene["objects"], "/objects")) << c.name;
    fs::path bad = dir / "scenes" / (std::string(c.scene) + ".json");
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the checker opens it.
    std::ofstream(bad) << scene.dump();
    std::ostringstream out, err;
    // The asset root is the real one, so the only thing wrong is the damage made by the case.
    EXPECT_EQ(runCheckCommand({"--assets", assets(), bad.string()}, out, err), 1) << c.name;
    // The closing colon makes the place exact: a report for Paths/2 does not satisfy a case that
    // expects Paths.
    std::string expected = bad.string() + ": " + pointer + ": ";
    EXPECT_NE(err.str().find(expected), std::string::npos) << c.name << "\n" << err.str();
    EXPECT_NE(err.str().find(c.what), std::string::npos) << c.name << "\n" << err.str();
  }
  fs::remove_all(dir);
}

TEST(IdleCheck, AGameFileDemoMustNameAnInputScriptInsideTheAssets) {
  fs::path dir = fs::temp_directory_path() / ("haul-idle-game-" + std::to_string(::getpid()));
  fs::create_directories(dir / "games");
  // Three faults in turn: a path that climbs out of the assets, a length of zero seconds and a
  // script that does not exist.
  for (auto [demo, what] : {std::pair{R"({"input": "../etc/passwd", "seconds": 10})", "/demo/input"},
                            std::pair{R"({"input": "idle_map1.txt", "seconds": 0})", "/demo/seconds"},
                            std::pair{R"({"input": "none.txt", "seconds": 5})", "no demo file"}}) {
    fs::path bad = dir / "games" / "idle.json";
    // Opening the file for writing empties it, so each demo replaces the one before under the same
    // name.
    std::ofstream(bad) << R"({"game": "idle", "scenes": ["idle_launch"], "demo": )" << demo << "}";
    std::ostringstream out, err;
    EXPECT_EQ(runCheckCommand({"--assets", assets(), bad.string()}, out, err), 1) << demo;
    EXPECT_NE(err.str().find(what), std::string::npos) << err.str();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace haul
