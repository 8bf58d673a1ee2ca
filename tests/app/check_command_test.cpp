// `haul check`: every committed asset passes; a bad file fails with the file
// and place named.
#include "app/check_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

namespace haul {
using Json = nlohmann::json;
namespace {
namespace fs = std::filesystem;

// Runs the check command in process on string streams and judges it by exit code and printed text:
// 0 for no problem, 1 for a problem in a file, 2 for an unknown option. The later tests mostly
// loop over tables of cases: a case writes a small JSON file, or alters a copy of a real one, in a
// temporary folder, checks it against the real assets and compares the reported path, JSON pointer
// and sentence. findFields, objectById and checkOne serve those tables.
TEST(CheckCommand, AllCommittedAssetsPass) {
  std::ostringstream out, err;
  EXPECT_EQ(runCheckCommand({"--assets", std::string(HAUL_SOURCE_DIR) + "/assets"}, out, err), 0) << err.str();
  // The summary is checked as well, since an exit code of 0 alone would not show that anything was
  // reported.
  EXPECT_NE(out.str().find("no problems"), std::string::npos);
}

TEST(CheckCommand, ABadFileIsNamedWithItsPlace) {
  // The process id keeps test runs going on at the same time out of each other's folders; the
  // tests also differ in their prefix.
  fs::path dir = fs::temp_directory_path() / ("haul-check-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  fs::path bad = dir / "scenes" / "broken.json";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the command reads it.
  std::ofstream(bad)
      << R"({"objects": [{"id": "a", "components": [{"type": "Text", "fields": {"fontSize": "big"}}]}]})";
  std::ostringstream out, err;
  EXPECT_EQ(runCheckCommand({"--assets", std::string(HAUL_SOURCE_DIR) + "/assets", bad.string()}, out, err), 1);
  // The pointer counts from 0 and leads through the first object and its first component down to
  // the field holding a string.
  EXPECT_NE(err.str().find("broken.json: /objects/0/components/0/fields/fontSize: expected a number"),
            std::string::npos)
      << err.str();
  std::ostringstream out2, err2;
  EXPECT_EQ(runCheckCommand({"--nonsense"}, out2, err2), 2);
  // EXPECT records a failure and carries on, so the folder is removed even when a check above has
  // failed.
  fs::remove_all(dir);
}

// A named file is checked itself, even when the assets hold a prefab or
// scene of the same name, and a file the file system refuses is one sentence.
TEST(CheckCommand, ANamedFileIsThatFile) {
  fs::path dir = fs::temp_directory_path() / ("haul-check-named-" + std::to_string(::getpid()));
  fs::create_directories(dir / "prefabs");
  // Layer 99 lies outside 0 to 31. If the command looked the name up among the assets instead of
  // opening this path, it would read the good box and return 0.
  fs::path prefab = dir / "prefabs" / "box.json";  // assets/prefabs/box.json is fine
  std::ofstream(prefab) << R"({"objects": [{"id": "root", "layer": 99}]})";
  // A folder whose name ends in .json, so the extension cannot tell it from a file.
  fs::create_directories(dir / "folder.json");
  struct Case {
    std::string file;
    std::string says;
  } cases[] = {
      {prefab.string(), prefab.string() + ": /objects/0/layer: expected an integer from 0 to 31"},
      {(dir / "folder.json").string(),
       (dir / "folder.json").string() + ": cannot be opened (it is a folder, not a file)"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(runCheckCommand({"--assets", std::string(HAUL_SOURCE_DIR) + "/assets", c.file}, out, err), 1) << c.file;
    // Equality, not a search: a second message about the same file would fail the case.
    EXPECT_EQ(err.str(), c.says + "\n");
  }
  fs::remove_all(dir);
}

// ---- the delivery game's rules ------------------------------------------------

std::string assetsDir() {
  return std::string(HAUL_SOURCE_DIR) + "/assets";
}

// One broken copy of a real asset file: `object` names a top-level object of
// the file (or, with a slash, a child of one: "depot/pile"), `component` a
// component on it, or, for a prefab instance, the component its overrides
// change. The loader's sentence after the pointer must be `says`.
struct BrokenAsset {
  // Printed when an expectation fails; it plays no part in the check.
  const char* name;
  const char* file;  // "scenes/NAME" or "prefabs/NAME"
  const char* object;
  const char* component;
  // Edits the parsed copy in place. fields is the component's own entry; file is the whole
  // document, for cases that must change another object.
  std::function<void(Json& fields, Json& file)> breakIt;
  const char* where;  // below the component's place, "" for the component itself
  std::string says;
};

// The fields of `component` on the object with file id `id`, and their
// pointer: the component's "fields" for an object that carries it, the
// override of a prefab instance otherwise.
Json* findFields(Json& objects, const std::string& at, const std::string& id, const std::string& component,
                 std::string& pointer) {
  // Searches depth first and stops at the first object with the id. here is the pointer to that
  // object, such as /objects/2/children/0 for the first child of the third object.
  for (size_t i = 0; i < objects.size(); ++i) {
    Json& o = objects[i];
    std::string here = at + "/" + std::to_string(i);
    if (o.value("id", "") == id) {
      if (o.contains("prefab")) {
        // The empty key shows up as the double slash in the pointer. operator[] creates missing
        // levels, so an instance without an override for this component gains one that the case
        // can fill.
        pointer = here + "/overrides//components/" + component;
        return &o["overrides"][""]["components"][component];
      }
      Json& comps = o["components"];
      for (size_t k = 0; k < comps.size(); ++k)
        if (comps[k]["type"] == component) {
          pointer = here + "/components/" + std::to_string(k) + "/fields";
          // A component may leave out its fields; the empty object gives the case something to add
          // keys to, at the place the pointer names.
          if (!comps[k].contains("fields")) comps[k]["fields"] = Json::object();
          return &comps[k]["fields"];
        }
      // The id matched but the component is not there: give up instead of trying a later object
      // with the same id.
      return nullptr;
    }
    // pointer is written only just before a successful return, so a branch without a match leaves
    // it untouched.
    if (o.contains("children"))
      if (Json* f = findFields(o["children"], here + "/children", id, component, pointer)) return f;
  }
  return nullptr;
}

// Looks at top-level objects only, unlike findFields. Throwing makes the test fail with the
// missing id when an asset is renamed, where a quiet miss would leave the file unbroken.
Json& objectById(Json& file, const std::string& id) {
  for (Json& o : file["objects"])
    if (o.value("id", "") == id) return o;
  throw std::runtime_error("no object " + id);
}

// Runs `haul check` on one file; returns its exit code and what it said.
int checkOne(const fs::path& file, std::string& said) {
  std::ostringstream out, err;
  int code = runCheckCommand({"--assets", assetsDir(), file.string()}, out, err);
  said = err.str();
  return code;
}

// Each row breaks one rule in a fresh copy of a real file. The expected line is searched for in
// the output, so further messages that follow from the same change do not fail the row. The
// sentences are compared word for word: rewording a rule in a component's check means changing its
// row here.
TEST(CheckCommand, DeliveryComponentsWithBrokenIndexesOrReferencesAreNamedWithTheirPlace) {
  const std::string sounds = assetsDir() + "/sounds";
  const BrokenAsset cases[] = {
      // core
      {"finish panel missing", "scenes/delivery_level18", "gameManager", "GameManager",
       [](Json& f, Json&) { f["finishUI"] = nullptr; }, "finishUI",
       "is not set; it must name the panel shown after a finish"},
      {"score label without a text", "scenes/delivery_level18", "gameManager", "GameManager",
       [](Json& f, Json&) { f["ScoreTxt"] = "hud/homePanel"; }, "ScoreTxt", "object \"hud/homePanel\" has no Text"},
      {"money popup list with a hole", "scenes/idle_map1", "gameManager", "GameManager",
       [](Json& f, Json&) { f["MoneyValues"][4] = nullptr; }, "MoneyValues/4",
       "is missing (an entry that names nothing)"},
      {"no loading panel", "scenes/delivery_level18", "levelSpawner", "LevelSpawner",
       [](Json& f, Json&) { f["Loading"] = nullptr; }, "Loading",
       "is not set; it must name the loading panel shown while the next level loads"},
      {"reward button without its counter", "scenes/delivery_level18", "levelSpawner", "LevelSpawner",
       [](Json& f, Json&) { f["coinsManagerFinish"] = nullptr; }, "coinsManagerFinish",
       "is not set, but a button calls RewardNextLevel, which counts the reward out through it"},
      {"unknown clip", "scenes/delivery_level18", "soundManager", "SoundManager",
       [](Json& f, Json&) { f["audio5"] = "boxes"; }, "audio5", "no sound file " + sounds + "/boxes.wav"},
      {"clip outside the sounds folder", "scenes/delivery_level18", "soundManager", "SoundManager",
       [](Json& f, Json&) { f["audio1"] = "../games/delivery"; }, "audio1",
       "\"../games/delivery\" is not a clip name (a name may not hold \"/\" or \"..\")"},
      {"one end-of-run camera", "scenes/delivery_level18", "viewrig", "ViewrigSwitcher",
       [](Json& f, Json&) { f["vcam2"] = nullptr; }, "vcam2",
       "is not set; it must name the virtual camera shown once a run has ended"},
      {"driving view not first", "scenes/delivery_level18", "viewrig", "ViewrigSwitcher",
       [](Json&, Json& file) { objectById(file, "vcam1")["components"][0]["fields"]["priority"] = 0; }, "vcam1",
       "starts at priority 0, not above vcam2's 0, so the driving view would not show first"},
      {"no main interface", "scenes/delivery_launch", "launch", "MainSceneManager",
       [](Json& f, Json&) { f["Canvas"] = nullptr; }, "Canvas",
       "is not set; it must name the main interface shown after 5 s"},
      {"look-ahead box without a leader", "scenes/delivery_level18", "followBox", "FollowBox",
       [](Json& f, Json&) { f["pathFollower"] = nullptr; }, "pathFollower",
       "is not set; it must name the leader whose speed it keeps"},
      {"look-ahead box without its own follower", "scenes/delivery_level18", "followBox", "FollowBox",
       [](Json&, Json& file) {
         // The PathFollower2 gives way to another component, so the places stay.
         objectById(file, "followBox")["components"][0] = {{"type", "Animator"}};
       },
       "", "its object needs a PathFollower2 (the follower it drives at the leader's speed)"},
      {"truck without a road", "scenes/delivery_level18", "truck", "PathFollower",
       [](Json& f, Json&) { f["roadPath"] = nullptr; }, "roadPath",
       "is not set; it must name the road path it moves along"},
      {"truck without a stack", "prefabs/truck", "truck", "PlayerController",
       [](Json& f, Json&) { f["CargoPoint"] = nullptr; }, "CargoPoint",
       "is not set; it must name the truck's stack, held still after a crash"},
      // truck
      {"a wheel missing", "prefabs/truck", "truck", "CarController",
       [](Json& f, Json&) { f["rearLeftWheelCollider"] = nullptr; }, "rearLeftWheelCollider",
       "is not set; it must name the rear left physics wheel"},
      // cargo
      {"loading onto no stack", "scenes/delivery_level18", "depot", "LoadingArea",
       [](Json& f, Json&) { f.erase("cargoPoint"); }, "cargoPoint",
       "is not set; it must name the truck stack the boxes hop onto"},
      {"loading onto the balance", "scenes/delivery_level18", "depot", "LoadingArea",
       [](Json& f, Json&) { f["cargoPoint"] = "truck/stackBalance"; }, "cargoPoint",
       "object \"truck/stackBalance\" has no CargoPoint"},
      {"loading onto another stack", "scenes/delivery_level18", "depot", "LoadingArea",
       [](Json& f, Json& file) {
         // spareStack does carry a CargoPoint, so the type rule is met and only the rule about the
         // truck's own stack can object. f stays valid if push_back moves the objects, because the
         // moved JSON values keep their heap storage.
         file["objects"].push_back({{"id", "spareStack"}, {"components", {{{"type", "CargoPoint"}}}}});
         f["cargoPoint"] = "spareStack";
       },
       "cargoPoint", "is not the truck's stack (its PlayerController's CargoPoint)"},
      {"a pile too big for the stack", "prefabs/loading_area", "loadingArea", "LoadingArea",
       [](Json&, Json& file) {
         // The pile is found by position, as the second child of the root. One copied box with an
         // id of its own brings it to 97, so the row relies on the prefab holding exactly as many
         // boxes as the stack has slots, 96.
         Json& pile = file["objects"][0]["children"][1];
         Json extra = pile["children"][0];
         extra["id"] = "pileBox96";
         pile["children"].push_back(extra);
       },
       "Cargos", "the pile holds 97 boxes; the truck stack has slots for 96"},
      {"unloading without coin flights", "scenes/delivery_level18", "store", "UnLoadingArea",
       [](Json& f, Json&) { f["starManager"] = nullptr; }, "starManager",
       "is not set; it must name the coin flights to the money counter, one per box"},
      {"unloading from the store stack", "scenes/delivery_level18", "store", "UnLoadingArea",
       [](Json& f, Json&) { f["Cargos"] = "store/storeStack"; }, "Cargos",
       "object \"store/storeStack\" has no CargoPoint"},
      {"exit without a fountain", "scenes/delivery_level18", "storeExit", "StoreExit",
       [](Json& f, Json&) { f["moneyFountain"] = nullptr; }, "moneyFountain",
       "is not set; it must name the money fountain switched on at the exit"},
      {"coins without a template", "scenes/delivery_level18", "starManager", "StarCoinManager",
       [](Json& f, Json&) { f["CoinPrefab"] = nullptr; }, "CoinPrefab",
       "is not set; it must name the coin template that flies"},
      // hazards
      {"three pedestrians", "prefabs/crosswalk", "walk", "CrossWalk", [](Json& f, Json&) { f["Humans"].erase(3); },
       "Humans", "has 3 entries; it needs 4 pedestrians, one per walk slot"},
      {"a pedestrian that is not one", "prefabs/crosswalk", "walk", "CrossWalk",
       [](Json& f, Json&) { f["Humans"][2] = "walk"; }, "Humans/2", "object \"walk\" has no Human"},
      {"crosswalk never armed", "scenes/delivery_level18", "crosswalk20", "CrossWalk2",
       [](Json& f, Json&) { f["crossWalkCol"] = nullptr; }, "crossWalkCol",
       "is not set; it must name the arming trigger that starts the pedestrians"},
      {"exit linked to the second kind", "scenes/delivery_level18", "crosswalk0Exit", "CrossWalkExit",
       [](Json& f, Json&) { f["CrossWalk"] = "crosswalk20"; }, "CrossWalk", "object \"crosswalk20\" has no CrossWalk"},
      {"three car templates", "scenes/delivery_level18", "traffic0", "CarInstantiate",
       [](Json& f, Json&) { f["Cars"].erase(3); }, "Cars", "has 3 entries; it needs 4 car templates drawn at random"},
      {"a lane missing", "prefabs/traffic_spawner3", "spawner3", "CarInstantiate3Way",
       [](Json& f, Json&) { f["WayPoints"][1] = nullptr; }, "WayPoints/1",
       "is missing; entries 0 to 2 are all used (spawn points drawn at random)"},
      {"a car going nowhere known", "prefabs/traffic_car0", "car", "EnvCar", [](Json& f, Json&) { f["direction"] = 7; },
       "direction", "must be a direction code from 0 (stand still) to 5 (it is 7)"},
      {"a machine that never moves", "scenes/delivery_level18", "machine0", "EnvExcavator",
       [](Json& f, Json&) { f["ColliderEx"] = nullptr; }, "ColliderEx",
       "is not set and isAct is false, so the machine never moves; it must name the arming trigger (an EnvCarCollider) "
       "or isAct must be true"},
      {"one crossing sign", "scenes/delivery_level18", "railway0Point", "TrainPoint",
       [](Json& f, Json&) { f["RRSigns"].erase(1); }, "RRSigns",
       "has 1 entry; it needs 2 crossing signs that light up"},
      {"no train", "scenes/delivery_level18", "railway0Point", "TrainPoint",
       [](Json& f, Json&) { f["Train"] = "railway0/signL"; }, "Train", "object \"railway0/signL\" has no Train"},
      // effects
      {"no colours", "prefabs/customer1_0", "customer", "ColorLerp",
       [](Json& f, Json&) { f["_colors"] = Json::array(); }, "_colors",
       "is empty; the colour cycle needs at least one colour"},
      {"a colour index past the list", "prefabs/customer1_0", "customer", "ColorLerp",
       [](Json& f, Json&) { f["_index"] = 3; }, "_index", "is 3; it must index _colors (0 to 2)"},
      {"smoke without a follower", "prefabs/truck", "exhaust", "FootStepSmoke",
       [](Json& f, Json&) { f["pathFollower"] = nullptr; }, "pathFollower",
       "is not set; it must name the follower whose speed shapes the smoke"},
      {"reward without a coin", "prefabs/hud", "finishPanel", "CoinsManagerFinish",
       [](Json& f, Json&) { f["CoinPrefab2"] = nullptr; }, "CoinPrefab2",
       "is not set; it must name the coin template shown while the reward is counted"},
  };
  fs::path dir = fs::temp_directory_path() / ("haul-check-delivery-" + std::to_string(::getpid()));
  for (const BrokenAsset& c : cases) {
    std::ifstream in(assetsDir() + "/" + c.file + ".json");
    // Parsed again for each row, so one row's damage cannot reach the next.
    Json file = Json::parse(in);
    std::string pointer;
    Json* fields = findFields(file["objects"], "/objects", c.object, c.component, pointer);
    // ASSERT, since the next statement dereferences the pointer; the row's name tells which object
    // or component was not found.
    ASSERT_NE(fields, nullptr) << c.name;
    c.breakIt(*fields, file);
    fs::path bad = dir / c.file;
    // += appends the extension to the file name, where / would add another path level. c.file
    // already holds the scenes or prefabs folder.
    bad += ".json";
    fs::create_directories(bad.parent_path());
    std::ofstream(bad) << file.dump();
    std::string said;
    EXPECT_EQ(checkOne(bad, said), 1) << c.name;
    // For the row with Humans[2] set to "walk" this gives the file path, the pointer to the
    // CrossWalk fields, then /Humans/2 and the sentence. An empty where adds no slash, so the
    // message is expected at the fields entry itself.
    std::string line = bad.string() + ": " + pointer + (*c.where ? "/" + std::string(c.where) : "") + ": " + c.says;
    // The added newline makes the sentence end where the line ends; a longer message does not
    // match.
    EXPECT_NE(said.find(line + "\n"), std::string::npos) << c.name << "\nexpected: " << line << "\nsaid: " << said;
  }
  fs::remove_all(dir);
}

// Small files for what the real assets cannot show.
TEST(CheckCommand, ComponentsNeedTheObjectsTheyWorkThrough) {
  fs::path dir = fs::temp_directory_path() / ("haul-check-small-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  struct Case {
    const char* name;
    const char* objects;
    // The words in parentheses are the reason passed by the component's own check. For CarDrive
    // they stand in its describe, so a change there must be repeated here.
    std::string says;  // "" : no problem
  } cases[] = {
      {"particles without an emitter", R"([{"id": "sparkle", "components": [{"type": "PSControl"}]}])",
       "/objects/0/components/0/fields: its object needs a ParticleEmitter (the emitter it speeds up and bursts)"},
      {"a drive without a body", R"([{"id": "car", "components": [{"type": "CarDrive"}]}])",
       "/objects/0/components/0/fields: its object needs a PhysicsBody (the body it pushes and turns)"},
      {"a trailer with nothing to colour",
       R"([{"id": "trailer", "components": [{"type": "ColorLerpTrailer", "fields": {"_colors": ["#ffffff"]}}]}])",
       "/objects/0/components/0/fields: its object and children hold no MeshRenderer whose colour could cycle"},
  };
  for (const Case& c : cases) {
    // The cases share one path; opening the stream truncates the file, so only the current case's
    // objects are on disk.
    fs::path file = dir / "scenes" / "small.json";
    std::ofstream(file) << R"({"objects": )" << c.objects << "}";
    std::string said;
    int code = checkOne(file, said);
    if (c.says.empty()) {
      EXPECT_EQ(code, 0) << c.name << "\n" << said;
    } else {
      EXPECT_EQ(code, 1) << c.name;
      EXPECT_NE(said.find(file.string() + ": " + c.says + "\n"), std::string::npos) << c.name << "\n" << said;
    }
  }
  fs::remove_all(dir);
}

// A build list must hold the scene the stored level reaches from its last
// scene: the next delivery level below the final one, the idle road's next map.
TEST(CheckCommand, ABuildListHoldsTheLevelItsLastSceneLeadsTo) {
  fs::path dir = fs::temp_directory_path() / ("haul-check-reach-" + std::to_string(::getpid()));
  fs::create_directories(dir / "games");
  struct Case {
    const char* game;
    size_t keep;       // scenes kept from the front of the real list
    std::string says;  // "" : no problem
  } cases[] = {
      {"delivery", 20, ""},
      {"delivery", 19,
       "/scenes/18: \"delivery_level18\" is the last scene (build index 18), but its finish line ends the run in "
       "Finish (below level 19), and the finish panel loads the next level, build index 19, which the list does not "
       "hold"},
      {"delivery", 2,
       "/scenes/1: \"delivery_level1\" is the last scene (build index 1), but its finish line ends the run in Finish "
       "(below level 19), and the finish panel loads the next level, build index 2, which the list does not hold"},
      {"idle", 4, ""},
      {"idle", 3,
       "/scenes/2: \"idle_map2\" is the last scene (build index 2), but its road manager's next map loads the next "
       "level, build index 3, which the list does not hold"},
      {"walker", 2, ""},
  };
  for (const Case& c : cases) {
    std::ifstream in(assetsDir() + "/games/" + c.game + ".json");
    Json game = Json::parse(in);
    // Guards the erase below: with a shorter list, begin() + keep would point past the end.
    ASSERT_GE(game["scenes"].size(), c.keep) << c.game;
    // Keeps entries 0 to keep - 1. With keep 19 the delivery list ends at index 18, whose finish
    // line leads on to index 19, so the check fails. With keep 20 that entry is present, and from
    // level 19 on the run ends in Final, which asks for no further scene.
    game["scenes"].erase(game["scenes"].begin() + static_cast<std::ptrdiff_t>(c.keep), game["scenes"].end());
    fs::path file = dir / "games" / (std::string(c.game) + ".json");
    std::ofstream(file) << game.dump();
    std::string said;
    int code = checkOne(file, said);
    if (c.says.empty()) {
      EXPECT_EQ(code, 0) << c.game << " " << c.keep << "\n" << said;
    } else {
      EXPECT_EQ(code, 1) << c.game << " " << c.keep;
      // The whole output must be this one line, so a cut list may not cause any other complaint.
      EXPECT_EQ(said, file.string() + ": " + c.says + "\n") << c.game << " " << c.keep;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace haul
