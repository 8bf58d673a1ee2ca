// `haul check`: every committed asset passes; a bad file fails with the file
// and place named.
#include "app/check_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace haul {
namespace {
namespace fs = std::filesystem;

TEST(CheckCommand, AllCommittedAssetsPass) {
  std::ostringstream out, err;
  EXPECT_EQ(runCheckCommand({"--assets", std::string(HAUL_SOURCE_DIR) + "/assets"}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("no problems"), std::string::npos);
}

TEST(CheckCommand, ABadFileIsNamedWithItsPlace) {
  fs::path dir = fs::temp_directory_path() / ("haul-check-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  fs::path bad = dir / "scenes" / "broken.json";
  std::ofstream(bad)
      << R"({"objects": [{"id": "a", "components": [{"type": "Text", "fields": {"fontSize": "big"}}]}]})";
  std::ostringstream out, err;
  EXPECT_EQ(runCheckCommand({"--assets", std::string(HAUL_SOURCE_DIR) + "/assets", bad.string()}, out, err), 1);
  EXPECT_NE(err.str().find("broken.json: /objects/0/components/0/fields/fontSize: expected a number"),
            std::string::npos)
      << err.str();
  std::ostringstream out2, err2;
  EXPECT_EQ(runCheckCommand({"--nonsense"}, out2, err2), 2);
  fs::remove_all(dir);
}

// A named file is checked itself, even when the assets hold a prefab or
// scene of the same name, and a file the file system refuses is one sentence.
TEST(CheckCommand, ANamedFileIsThatFile) {
  fs::path dir = fs::temp_directory_path() / ("haul-check-named-" + std::to_string(::getpid()));
  fs::create_directories(dir / "prefabs");
  fs::path prefab = dir / "prefabs" / "box.json";  // assets/prefabs/box.json is fine
  std::ofstream(prefab) << R"({"objects": [{"id": "root", "layer": 99}]})";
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
    EXPECT_EQ(err.str(), c.says + "\n");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace haul
