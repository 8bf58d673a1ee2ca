// What haul check says about the walker map's components: an unlock point,
// walker, stick or footprint trail that indexes or follows something missing
// is one problem naming the file and the JSON pointer of the field, at check
// and at load, instead of a walker that silently never moves or pays.
#include <filesystem>
#include <fstream>

#include "yard_fixture.h"

namespace haul::testing {
namespace {

namespace fs = std::filesystem;

class WalkerChecks : public YardTest {
 protected:
  // `objects` is a whole JSON array, as unlockPoint and walker return it. What comes back starts
  // at the JSON pointer, so the expected texts need not know the temporary path.
  std::vector<std::string> check(const std::string& objects) {
    fs::path p = fs::temp_directory_path() / ("haul_walker_check_" + std::to_string(::getpid()) + ".json");
    // The unnamed stream closes at the semicolon, so the checker below reads a finished file.
    std::ofstream(p) << R"({"objects": )" << objects << "}";
    LoadReport r = checkAssetFile(p.string(), engine->assets());
    // The 2 covers the separator between the path and the pointer. If the report format changes
    // its separator, this cut has to change with it.
    for (auto& line : r.problems) line = line.substr(p.string().size() + 2);
    fs::remove(p);
    return r.problems;
  }
};

// A complete unlock point with one field replaced by `field`.
std::string unlockPoint(const std::string& fields, bool trigger = true) {
  // Builds three objects: the closed area (0), the price label (1) and the point (2). The trigger
  // box comes before the MoneyPoint, so MoneyPoint is component 1 with it and component 0 without
  // it, and the expected pointers follow that shift. `fields` is the inside of a JSON object,
  // without braces. The leading std::string is needed because two plain literals cannot be added.
  return std::string(R"([{"id":"area","active":false},{"id":"price","components":[{"type":"WorldText"}]},)") +
         R"({"id":"p","components":[)" + (trigger ? R"({"type":"BoxShape","fields":{"isTrigger":true}},)" : "") +
         R"({"type":"MoneyPoint","fields":{)" + fields + "}}]}]";
}
// The fields that make a point pass. A case that adds a field appends text starting with a comma,
// such as ,"waitPointRadius":0. A case that drops or changes one of these four writes its own
// list, so that no key appears twice in the object.
const std::string kPointFields = R"("MoneyCountObj":"price","OpenObj":"area","ObjName":"Shop1","PValue":300)";

// A walker tagged "Player" with a character mover, and its stick.
std::string walker(const std::string& tag, bool mover, const std::string& rotationFields = "") {
  // With the mover, PlayerRotation is component 1; without it, component 0. That is why the
  // missing-mover case expects /components/0 and the missing-tag case /components/1.
  return R"([{"id":"w","tag":")" + tag + R"(","components":[)" + (mover ? R"({"type":"CharacterMover"},)" : "") +
         R"({"type":"PlayerRotation","fields":{)" + rotationFields + "}}]}]";
}

TEST_F(WalkerChecks, EachBadIndexOrReferenceIsOneProblemAtItsPointer) {
  struct Case {
    std::string what, objects, problem;
  };
  // The pointer to MoneyPoint's fields in the scene from unlockPoint with its trigger: third
  // object, second component. The case without a trigger cannot use it and spells out its own
  // pointer.
  const std::string field = "/objects/2/components/1/fields/";
  // Several cases sit right on a limit: a radius, travel or stride of 0 is refused, and so is a
  // dead zone of exactly 1. A label reference can fail in two ways, by being absent or by naming
  // an object without text, as "area" does. Where the fault belongs to no single field, as with
  // the trigger or the tag, the pointer stops at /fields.
  const Case cases[] = {
      {"an unlock point without its key", unlockPoint(R"("MoneyCountObj":"price","OpenObj":"area")"),
       field + "ObjName: an unlock point needs the store key that holds its remaining price"},
      {"an unlock point that opens nothing", unlockPoint(R"("MoneyCountObj":"price","ObjName":"Shop1")"),
       field + "OpenObj: the area this point opens is missing"},
      {"an unlock point without its price label", unlockPoint(R"("OpenObj":"area","ObjName":"Shop1")"),
       field + "MoneyCountObj: the label that shows the remaining price is missing"},
      {"a price label with no text", unlockPoint(R"("MoneyCountObj":"area","OpenObj":"area","ObjName":"Shop1")"),
       field + "MoneyCountObj: carries no text label for the remaining price"},
      {"a probe of no size", unlockPoint(kPointFields + R"(,"waitPointRadius":0)"),
       field + "waitPointRadius: the standing probe's radius must be above 0 (it is 0)"},
      {"a probe of no layer", unlockPoint(kPointFields + R"(,"whatIsPlayer":0)"),
       field + "whatIsPlayer: probes no layer: the walker could never pay"},
      {"a negative price", unlockPoint(R"("MoneyCountObj":"price","OpenObj":"area","ObjName":"Shop1","PValue":-100)"),
       field + "PValue: a price cannot be negative (it is -100)"},
      {"an unlock point without a trigger", unlockPoint(kPointFields, false),
       "/objects/2/components/0/fields: an unlock point needs a trigger volume for the walker to step into"},
      {"a walker without a character mover", walker("Player", false),
       "/objects/0/components/0/fields/controller: the walker needs a character mover (set here or on its own "
       "object)"},
      {"a walker without its tag", walker("Untagged", true),
       "/objects/0/components/1/fields: the walker must bear the tag \"Player\": the unlock points know it by that "
       "tag (it bears \"Untagged\")"},
      {"a stick without its knob",
       R"([{"id":"pad"},{"id":"s","components":[{"type":"JoyStick","fields":{"pad":"pad"}}]}])",
       "/objects/1/components/0/fields/knob: the stick's knob is missing (it shows the deflection)"},
      {"a stick whose knob cannot move",
       R"([{"id":"pad"},{"id":"s","components":[{"type":"JoyStick","fields":{"pad":"pad","knob":"pad","radius":0}}]}])",
       "/objects/1/components/0/fields/radius: the knob's travel must be above 0 (it is 0)"},
      {"a stick that is all dead zone",
       R"([{"id":"pad"},{"id":"s","components":[{"type":"JoyStick","fields":{"pad":"pad","knob":"pad","deadZone":1}}]}])",
       "/objects/1/components/0/fields/deadZone: must be from 0 up to (not including) 1 (it is 1)"},
      {"a trail without its footprint", R"([{"id":"t","components":[{"type":"FootstepTrail"}]}])",
       "/objects/0/components/0/fields/footprint: the footprint template is missing"},
      {"a trail that never steps",
       R"([{"id":"t","components":[{"type":"FootstepTrail","fields":{"footprint":"prefab:walker_footprint","stride":0}}]}])",
       "/objects/0/components/0/fields/stride: the walk between two prints must be above 0 (it is 0)"},
      {"the walker prefab's instance walking backwards",
       R"([{"id":"w","prefab":"walker","overrides":{"":{"components":{"PlayerRotation":{"speed":-1}}}}}])",
       "/objects/0/overrides//components/PlayerRotation/speed: a walking speed cannot be negative (it is -1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto problems = check(c.objects);
    // Exactly one problem, so a check that reports the same fault twice fails here as well as one
    // that misses it.
    ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "no problem" : problems[0] + " / " + problems.back());
    EXPECT_EQ(problems[0], c.problem);
  }
  // Radius and layer are left out here, so this also shows that their defaults pass the checks
  // that refuse 0 for either.
  EXPECT_TRUE(check(unlockPoint(kPointFields)).empty()) << "a complete unlock point passes";
  EXPECT_TRUE(check(walker("Player", true)).empty()) << "a complete walker passes";
}

// The walker map as generated passes, and a broken copy is refused at load:
// the player never meets a walker map that fails at play time.
TEST_F(WalkerChecks, TheWalkerMapPassesAndABrokenOneIsNotLoaded) {
  LoadReport ok = checkAssetFile(assetsDir() + "/scenes/walker_map1.json", engine->assets());
  EXPECT_TRUE(ok.ok()) << (ok.ok() ? "" : ok.problems.front());
  fs::path p = fs::temp_directory_path() / ("haul_walker_bad_" + std::to_string(::getpid()) + ".json");
  // The refused scene is the small one from unlockPoint with OpenObj left out, the same fault as
  // in the table above, this time going through the loader instead of the checker.
  std::ofstream(p) << R"({"objects": )" << unlockPoint(R"("MoneyCountObj":"price","ObjName":"Shop1")") << "}";
  auto s = std::make_unique<Scene>(*engine, "bad", 1);
  s->setDeferWake(true);
  LoadReport r = loadSceneFile(p.string(), *s, engine->assets());
  // The report holds its own strings, so the file can go before the assertions, any of which may
  // end the test early.
  fs::remove(p);
  ASSERT_EQ(r.problems.size(), 1u);
  // Only the field and its message are looked for; the path and pointer in front of them are
  // pinned by the table test.
  EXPECT_NE(r.problems[0].find("OpenObj: the area this point opens is missing"), std::string::npos) << r.problems[0];
}

}  // namespace
}  // namespace haul::testing
