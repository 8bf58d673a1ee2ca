// Golden determinism: every demo's headless report has a committed digest,
// so a change that alters play (or a compiler that alters floating point)
// is seen. The digests live in tests/golden/demo_digests.txt; a change that
// means to alter play regenerates them with scripts/update-golden.sh, which
// runs this test with HAUL_UPDATE_GOLDEN=1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim_command.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

const std::string kSource = HAUL_SOURCE_DIR;
const std::string kDigests = kSource + "/tests/golden/demo_digests.txt";

// FNV-1a, 64 bits: enough to see any change, and simple to keep identical
// everywhere.
std::string digest(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  std::ostringstream s;
  s << std::hex << std::setw(16) << std::setfill('0') << h;
  return s.str();
}

struct Entry {
  std::string game, demo, seconds, digest;
};

std::vector<Entry> readDigests() {
  std::vector<Entry> entries;
  std::ifstream in(kDigests);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Entry e;
    words >> e.game >> e.demo >> e.seconds >> e.digest;
    entries.push_back(e);
  }
  return entries;
}

// The demo's report, from a fresh store, exactly as `haul sim` writes it.
std::string demoReport(const Entry& e, std::string& problems) {
  fs::path report = fs::temp_directory_path() / ("haul-golden-" + std::to_string(::getpid()) + "-" + e.demo + ".json");
  std::ostringstream out, err;
  int code = runSimCommand(
      {"--game", e.game, "--fresh", "--seconds", e.seconds, "--input", kSource + "/assets/demos/" + e.demo, "--quiet",
       "--assets", kSource + "/assets", "--report", report.string()},
      out, err);
  problems = code == 0 ? "" : "exit " + std::to_string(code) + ": " + err.str();
  std::ifstream in(report, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(report);
  return text.str();
}

TEST(GoldenDemo, EveryDemoReportMatchesItsCommittedDigest) {
  std::vector<Entry> entries = readDigests();
  if (std::getenv("HAUL_UPDATE_GOLDEN")) {
    // Demos that are gone leave; demos not listed yet join with their game taken from the name
    // (GAME_....txt) and one minute of play.
    std::erase_if(entries, [](const Entry& e) { return !fs::exists(kSource + "/assets/demos/" + e.demo); });
    for (auto& f : fs::directory_iterator(kSource + "/assets/demos")) {
      std::string name = f.path().filename().string();
      bool listed = false;
      for (const Entry& e : entries) listed = listed || e.demo == name;
      if (!listed && f.path().extension() == ".txt")
        entries.push_back({name.substr(0, name.find('_')), name, "60", ""});
    }
    std::ofstream out(kDigests);
    out << "# The digest (FNV-1a, 64 bits) of each demo's headless report from a fresh store.\n"
           "# Written by scripts/update-golden.sh; run it after a change that means to alter play.\n"
           "# GAME DEMO SECONDS DIGEST\n";
    for (Entry& e : entries) {
      std::string problems;
      e.digest = digest(demoReport(e, problems));
      ASSERT_EQ(problems, "") << e.demo;
      out << e.game << " " << e.demo << " " << e.seconds << " " << e.digest << "\n";
    }
    std::cout << "wrote " << entries.size() << " digests to " << kDigests << "\n";
    return;
  }
  ASSERT_FALSE(entries.empty()) << kDigests << " lists no demo: run scripts/update-golden.sh";
  for (const Entry& e : entries) {
    std::string problems;
    std::string got = digest(demoReport(e, problems));
    EXPECT_EQ(problems, "") << e.demo;
    EXPECT_EQ(got, e.digest) << "The headless report of the " << e.game << " demo " << e.demo
                             << " changed: run scripts/update-golden.sh if the change is meant.";
  }
}

// The digest sees a change of one byte anywhere in a report.
TEST(GoldenDemo, TheDigestSeesEveryByte) {
  std::string report = R"({"game": "delivery", "time": 48.0, "store": {"Money": {"int": 4110}}})";
  std::string base = digest(report);
  for (size_t i = 0; i < report.size(); ++i) {
    std::string changed = report;
    changed[i] = static_cast<char>(changed[i] ^ 1);
    EXPECT_NE(digest(changed), base) << i;
  }
}

}  // namespace
}  // namespace haul
