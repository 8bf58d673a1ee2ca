// The platform's contracts fire where they are broken (debug and sanitizer
// builds; optimised builds compile the checks out and skip these tests).
#include "platform/util/contract.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/object/handle.h"
#include "platform/object/scene.h"
#include "platform/physics_fixture.h"

namespace haul {
namespace {

using phystest::PhysicsFixture;

// Runs a physics query from inside its trigger report.
class QueryOnEnter : public Component {
  HAUL_COMPONENT(QueryOnEnter)
 public:
  std::function<void(PhysicsWorld&)> query;
  void onTriggerEnter(Shape&) override { query(engine().physics()); }
};
HAUL_REGISTER_COMPONENT(QueryOnEnter)
void QueryOnEnter::describe(TypeBuilder<QueryOnEnter>&) {}

class ContractTest : public PhysicsFixture {
 protected:
  void SetUp() override {
    if (!contract::enabled) GTEST_SKIP() << "contract checks are compiled out of this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  // A body falling into a trigger whose object runs `query` on enter.
  void queryOnEnter(std::function<void(PhysicsWorld&)> query) {
    SceneObject& zone = make("zone", {0, 0, 0});
    box(zone, {4, 1, 4}, true);
    zone.addComponent<QueryOnEnter>().query = std::move(query);
    SceneObject& ball = make("ball", {0, 1.0f, 0});
    box(ball, {0.5f, 0.5f, 0.5f});
    body(ball, false);
    frames(50);
  }
};

TEST_F(ContractTest, PhysicsQueriesAndStepsFromInsideAReportAreRefused) {
  struct Case {
    const char* name;
    std::function<void(PhysicsWorld&)> query;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"raycast",
       [](PhysicsWorld& w) {
         w.raycast({0, 5, 0}, {0, -1, 0}, 10, ~0u);
       },
       "physics query"},
      {"overlapSphere",
       [](PhysicsWorld& w) {
         w.overlapSphere({0, 0, 0}, 1, ~0u);
       },
       "physics query"},
      {"checkSphere",
       [](PhysicsWorld& w) {
         w.checkSphere({0, 0, 0}, 1, ~0u);
       },
       "physics query"},
      {"step", [](PhysicsWorld& w) { w.step(0.02f); }, "stepped from inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(queryOnEnter(c.query), std::string("contract broken: .*") + c.message);
  }
}

// Outside the reports the same queries are fine (in every build).
class QueriesOutsideReports : public PhysicsFixture {};

TEST_F(QueriesOutsideReports, AreAnswered) {
  SceneObject& zone = make("zone", {0, 0, 0});
  box(zone, {4, 1, 4}, true);
  frames(1);
  EXPECT_TRUE(physics().checkSphere({0, 0, 0}, 1, ~0u));
  EXPECT_EQ(physics().overlapSphere({0, 0, 0}, 1, ~0u).size(), 1u);
}

TEST_F(ContractTest, DereferencingADeadHandleIsRefused) {
  SceneObject& o = make("gone", {0, 0, 0});
  Handle<SceneObject> h = &o;
  EXPECT_EQ(h->name(), "gone");  // alive: fine
  scene().destroy(o);
  frames(1);
  ASSERT_FALSE(h);
  EXPECT_DEATH((void)h->name(), "contract broken: a handle to a destroyed");
  EXPECT_DEATH((void)(*h).name(), "contract broken: a handle to a destroyed");
  Handle<SceneObject> unset;
  EXPECT_DEATH((void)unset->name(), "contract broken: a handle to a destroyed or unset");
}

TEST_F(ContractTest, AFindWithTagListReadAfterTheNextCallIsRefused) {
  for (const char* n : {"a", "b"}) make(n, {0, 0, 0}).setTag("Car01");
  make("c", {0, 0, 0}).setTag("Car02");
  TagList first = scene().findWithTag("Car01");
  EXPECT_EQ(first.size(), 2u);  // fresh: fine
  std::vector<SceneObject*> kept = first;
  TagList second = scene().findWithTag("Car02");
  EXPECT_EQ(second.size(), 1u);
  EXPECT_EQ(kept.size(), 2u);  // a copy stays valid
  EXPECT_DEATH((void)first.size(), "contract broken: a findWithTag list is read after");
  // The classic slip: a loop over one list that asks for another inside.
  EXPECT_DEATH(
      {
        for (SceneObject* o : scene().findWithTag("Car01")) {
          (void)o;
          (void)scene().findWithTag("Car02");
        }
      },
      "contract broken: a findWithTag list");
}

}  // namespace
}  // namespace haul
