// What haul check says about the station and customer components: each bad
// index or reference is one problem naming the file and the JSON pointer of
// the field, at load time, for plain objects and for prefab instances.
#include <filesystem>
#include <fstream>

#include "yard_fixture.h"

namespace haul::testing {
namespace {

namespace fs = std::filesystem;

// JSON array text, spliced in unquoted as the value of a Customers field. The two raw literals
// join into one string, and the first ends in a comma, so the list stays valid JSON. The manager
// check asks for eight templates, so dropping an entry would add a second problem to each case
// that uses this list.
const std::string kEightCustomers =
    R"(["prefab:customer1_0","prefab:customer1_1","prefab:customer1_2","prefab:customer1_3",)"
    R"("prefab:customer1_4","prefab:customer1_5","prefab:customer1_6","prefab:customer1_7"])";

class StationChecks : public YardTest {
 protected:
  // Takes the text of a JSON array, brackets included, and returns the problems in the order the
  // checker reported them, with the file path cut off so that the cases can compare whole strings.
  std::vector<std::string> check(const std::string& objects) {
    // The process id keeps test processes running at the same time off each other's file. Calls
    // within one process share the name, which works because each call removes its file before it
    // returns.
    fs::path p = fs::temp_directory_path() / ("haul_station_check_" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary that dies at the end of this statement, which flushes and closes
    // the file before checkAssetFile reads it. A named stream could still hold the text in its
    // buffer.
    std::ofstream(p) << R"({"objects": )" << objects << "}";
    LoadReport r = checkAssetFile(p.string(), engine->assets());
    // A problem starts with the file path and a two-character separator, so a path of 40
    // characters means 42 are cut and the line then begins at "/objects". A line shorter than that
    // would make substr throw and fail the test.
    for (auto& line : r.problems) line = line.substr(p.string().size() + 2);
    fs::remove(p);
    return r.problems;
  }
};

TEST_F(StationChecks, EachBadIndexOrReferenceIsOneProblemAtItsPointer) {
  // A road and a game manager with the order items and smoke customers need.
  const std::string road = R"({"id":"road","components":[{"type":"RoadPath","fields":{"anchors":[[0,0,0],[0,0,9]]}}]},)"
                           R"({"id":"gm","components":[{"type":"GameManager","fields":{"hitSmoke":"prefab:hit_smoke",)"
                           R"("Orders":["prefab:item_1","prefab:item_2","prefab:item_3"]}}]})";
  // One bare object, like the two in `road`: the caller adds the commas and the outer brackets.
  // Its Paths entry names the id "road", so the scene around it has to hold an object with that
  // id.
  const std::string manager8 = R"({"id":"m","components":[{"type":"CustomerManager","fields":{"Customers":)" +
                               kEightCustomers + R"(,"Paths":["road"],"orderPointType":1}}]})";
  struct Case {
    std::string what, objects, problem;
  };
  // Each scene is complete except for the one fault, as a second gap would add a second problem.
  // References that are not under test therefore point at the object itself, such as a stand "s"
  // on station "s". The number after /objects is the place in the array: `road` supplies objects 0
  // and 1, so a manager placed after it is object 2. For a prefab instance the pointer leads into
  // its overrides, and the empty key there shows up as the double slash.
  const Case cases[] = {
      {"a station of type 3 with one template",
       R"([{"id":"s","components":[{"type":"CollectorIncome","fields":{"collectorType":3,"itemStandTransform":"s","Order":["prefab:item_1"]}}]}])",
       "/objects/0/components/0/fields/Order: a type-3 station needs at least 3 item templates (it has 1)"},
      {"a station type out of range",
       R"([{"id":"s","components":[{"type":"CollectorIncome","fields":{"collectorType":4,"itemStandTransform":"s"}}]}])",
       "/objects/0/components/0/fields/collectorType: must be 1, 2 or 3 (it is 4)"},
      {"a station without a stand",
       R"([{"id":"s","components":[{"type":"CollectorIncome","fields":{"Order":["prefab:item_1"]}}]}])",
       "/objects/0/components/0/fields/itemStandTransform: a station needs a stand for its items"},
      {"a station's own template null",
       R"([{"id":"s","components":[{"type":"CollectorIncome","fields":{"collectorType":2,"itemStandTransform":"s","Order":["prefab:item_1",null]}}]}])",
       "/objects/0/components/0/fields/Order/1: the item template of this station is missing"},
      {"an instance whose override breaks the type",
       R"([{"id":"st","prefab":"station_1","overrides":{"":{"components":{"CollectorIncome":{"collectorType":0}}}}}])",
       "/objects/0/overrides//components/CollectorIncome/collectorType: must be 1, 2 or 3 (it is 0)"},
      {"an order point of type 5",
       R"([{"id":"o","tag":"OrderPoint","components":[{"type":"OrderPoint","fields":{"orderPointType":5}}]}])",
       "/objects/0/components/0/fields/orderPointType: must be 1, 2 or 3 (it is 5)"},
      {"a carrier without a hold point",
       R"([{"id":"c","components":[{"type":"CarType","fields":{"pointCheck":"c"}}]}])",
       "/objects/0/components/0/fields/holdPoint: a carrier needs a hold point for its item"},
      {"a carrier of tier 6",
       R"([{"id":"c","components":[{"type":"CarType","fields":{"carType":6,"holdPoint":"c","pointCheck":"c"}}]}])",
       "/objects/0/components/0/fields/carType: must be a tier from 1 to 5 (it is 6)"},
      {"a customer with two popups",
       R"([{"id":"c","components":[{"type":"Customer","fields":{"holdPoint":"c","pointCheck":"c","MoneyValue":["prefab:money_popup_10","prefab:money_popup_30"]}}]}])",
       "/objects/0/components/0/fields/MoneyValue: needs the money popups of tiers 1, 2 and 3 (it has 2)"},
      {"a customer needing no item",
       R"([{"id":"c","components":[{"type":"Customer","fields":{"holdPoint":"c","pointCheck":"c","CustomerCapacity":0,"MoneyValue":["prefab:money_popup_10","prefab:money_popup_30","prefab:money_popup_90"]}}]}])",
       "/objects/0/components/0/fields/CustomerCapacity: a customer needs at least 1 item (0 never waits)"},
      {"a customer manager with seven templates",
       "[" + road +
           R"(,{"id":"m","components":[{"type":"CustomerManager","fields":{"Paths":["road"],"Customers":["prefab:customer1_0","prefab:customer1_0","prefab:customer1_0","prefab:customer1_0","prefab:customer1_0","prefab:customer1_0","prefab:customer1_0"]}}]}])",
       "/objects/2/components/0/fields/Customers: needs 8 customer templates, one is drawn at random (it has 7)"},
      {"a customer template that is no customer",
       "[" + road +
           R"(,{"id":"m","components":[{"type":"CustomerManager","fields":{"Paths":["road"],"Customers":["prefab:customer1_0","prefab:customer1_0","prefab:item_1","prefab:customer1_0","prefab:customer1_0","prefab:customer1_0","prefab:customer1_0","prefab:customer1_0"]}}]}])",
       "/objects/2/components/0/fields/Customers/2: a customer template needs a Customer and a PathFollower"},
      {"a customer manager without its road",
       "[" + road + R"(,{"id":"m","components":[{"type":"CustomerManager","fields":{"Customers":)" + kEightCustomers +
           "}}]}]",
       "/objects/2/components/0/fields/Paths: entry 0 must be the customers' road path"},
      {"a customer manager in a scene whose game manager has no smoke",
       R"([{"id":"road","components":[{"type":"RoadPath"}]},{"id":"gm","components":[{"type":"GameManager","fields":{"Orders":["prefab:item_1","prefab:item_2","prefab:item_3"]}}]},)" +
           manager8 + "]",
       "/objects/2/components/0/fields: the scene's GameManager needs a hitSmoke for customers who give up"},
      {"an employee manager without its employee",
       "[" + road + R"(,{"id":"e","components":[{"type":"EmployeeManager","fields":{"Paths":["road"]}}]}])",
       "/objects/2/components/0/fields/Emplooyes: entry 0 must be the employee template"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto problems = check(c.objects);
    // The count comes first because problems[0] on an empty vector is undefined. ASSERT leaves the
    // whole test, so cases after a wrong count do not run. The message shows the first and last
    // problem, which is enough to see what came in beside the expected one.
    ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "no problem" : problems[0] + " / " + problems.back());
    // Whole-string equality pins the pointer, the wording and the reported value together, so a
    // reworded check message has to be changed here too.
    EXPECT_EQ(problems[0], c.problem);
  }
  // The counterpart to the failing cases: the same `road` and `manager8` text gives no problem
  // when nothing is left out, so those cases fail for their named fault and not for a slip in the
  // shared text.
  EXPECT_TRUE(check("[" + road + "," + manager8 + "]").empty()) << "a complete manager passes";
}

// A scene that fails its checks is not played: loading reports the problem
// and leaves nothing half-made to crash later.
TEST_F(StationChecks, ASceneFailingItsChecksIsNotLoaded) {
  fs::path p = fs::temp_directory_path() / ("haul_station_bad_" + std::to_string(::getpid()) + ".json");
  // Only the override is at fault: it replaces the Order list of the station_2 prefab with an
  // empty one, so the check has to judge the instance with its overrides applied.
  std::ofstream(p)
      << R"({"objects": [{"id":"st","prefab":"station_2","overrides":{"":{"components":{"CollectorIncome":{"Order":[]}}}}}]})";
  auto s = std::make_unique<Scene>(*engine, "bad", 1);
  s->setDeferWake(true);
  LoadReport r = loadSceneFile(p.string(), *s, engine->assets());
  // Removed before the assertions, because a failing ASSERT returns at once and would leave the
  // file behind.
  fs::remove(p);
  ASSERT_EQ(r.problems.size(), 1u);
  // Searched for rather than compared, since the problem still carries the file path in front here
  // and the end of the message is left open.
  EXPECT_NE(r.problems[0].find("/objects/0/overrides//components/CollectorIncome/Order: a type-2 station needs"),
            std::string::npos)
      << r.problems[0];
}

}  // namespace
}  // namespace haul::testing
