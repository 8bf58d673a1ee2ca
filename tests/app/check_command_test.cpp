// `haul check`: every committed asset passes; a bad file fails with the file
// and place named.
#include "app/check_command.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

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
  std::ofstream(bad) << R"({"objects": [{"id": "a", "components": [{"type": "Text", "fields": {"fontSize": "big"}}]}]})";
  std::ostringstream out, err;
  EXPECT_EQ(runCheckCommand({"--assets", std::string(HAUL_SOURCE_DIR) + "/assets", bad.string()}, out, err), 1);
  EXPECT_NE(err.str().find("broken.json: /objects/0/components/0/fields/fontSize: expected a number"), std::string::npos)
      << err.str();
  std::ostringstream out2, err2;
  EXPECT_EQ(runCheckCommand({"--nonsense"}, out2, err2), 2);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace haul
