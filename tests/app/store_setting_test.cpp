// --store-set: a store value from the command line, in place before the
// first scene loads.
#include "app/store_setting.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/sim_command.h"

namespace haul {
namespace {

// Checks the KEY=int:VALUE and KEY=float:VALUE text form in both directions, then its use by the
// sim command. Parsing fills either a setting or a problem text, formatting must give text that
// parses back to the same float, and the sim run shows that such values are in the store before
// the first scene reads it.
TEST(StoreSetting, ReadsIntsAndFloatsAndSaysWhatIsWrongWithTheRest) {
  struct Case {
    const char* text;
    bool ok;
    // The expected key if the text is valid, otherwise a piece of the problem message.
    const char* sayOrKey;
  };
  // 7.5 and 99999999999 are both refused as ints but for different reasons: the first is not
  // whole, the second is whole but above 2147483647.
  for (Case c : {Case{"Level=int:7", true, "Level"}, Case{"Power=float:42.5", true, "Power"},
                 Case{"Money=int:-3", true, "Money"}, Case{"Level=7", false, "KEY=int:VALUE"},
                 Case{"=int:7", false, "KEY=int:VALUE"}, Case{"Level=int:", false, "KEY=int:VALUE"},
                 Case{"Level=int:7.5", false, "whole number"}, Case{"Level=int:99999999999", false, "32-bit"},
                 Case{"Power=float:nan", false, "finite"}, Case{"Level=long:7", false, "int or float"}}) {
    SCOPED_TRACE(c.text);
    StoreSetting s;
    std::string problem;
    ASSERT_EQ(parseStoreSetting(c.text, s, problem), c.ok) << problem;
    if (c.ok)
      EXPECT_EQ(s.key, c.sayOrKey);
    else
      EXPECT_NE(problem.find(c.sayOrKey), std::string::npos) << problem;
  }
}

TEST(StoreSetting, AFloatIsWrittenSoThatItReadsBackExactly) {
  // One third has no finite decimal form, so it reads back exactly only if enough digits are
  // written.
  for (float v : {0.1f, 1.0f / 3.0f, 0.92799985f, -1234.5678f}) {
    StoreSetting s;
    std::string problem;
    std::string text = formatStoreSetting("Fill", {StoreValue::Kind::Float, 0, v});
    ASSERT_TRUE(parseStoreSetting(text, s, problem)) << text;
    EXPECT_EQ(s.value.f, v) << text;
  }
}

TEST(StoreSetting, SimStartsItsFirstSceneFromTheGivenStore) {
  std::ostringstream out, err;
  // Starting at scene 1 skips the launch screen, whose first-launch grant would otherwise put its
  // own amount into Money.
  int rc = runSimCommand({"--game", "delivery", "--scene", "1", "--fresh", "--store-set", "Money=int:777",
                          "--store-set", "Power=float:42.5", "--frames", "2", "--watch", "ScoreText:Text.text",
                          "--quiet", "--assets", std::string(HAUL_SOURCE_DIR) + "/assets"},
                         out, err);
  ASSERT_EQ(rc, 0) << err.str();
  auto r = nlohmann::json::parse(out.str());
  EXPECT_EQ(r["store"]["Money"]["int"], 777);
  // 42.5 has an exact binary form, so it can be compared with a double.
  EXPECT_EQ(r["store"]["Power"]["float"], 42.5);
  EXPECT_EQ(r["watch"]["ScoreText:Text.text"], "777") << "the money counter shows it from the start";
  // Events without a key yield the empty default and pass.
  for (auto& e : r["events"]) EXPECT_NE(e.value("key", ""), "Money") << "set before the run, not during it";

  // The streams still hold the first run's text, so only the exit code and a search in err are
  // used here.
  rc = runSimCommand({"--game", "delivery", "--fresh", "--frames", "1", "--store-set", "Money=777"}, out, err);
  EXPECT_EQ(rc, 2);
  EXPECT_NE(err.str().find("--store-set takes KEY=int:VALUE"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace haul
