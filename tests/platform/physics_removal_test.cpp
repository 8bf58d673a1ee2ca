// Shapes and bodies leaving the world in numbers: the ones that stay keep
// reporting as before, and pairs of the removed ones end with their exits.
#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

class PhysicsRemoval : public PhysicsFixture {
 public:
  // A row of trigger boxes along x, 2 apart, named "Gate<i>", each logging.
  std::vector<SceneObject*> gates(int n) {
    std::vector<SceneObject*> out;
    for (int i = 0; i < n; ++i) {
      SceneObject& g = make("Gate" + std::to_string(i), {2.0f * static_cast<float>(i), 0, 0});
      box(g, {1, 1, 1}, true);
      out.push_back(&g);
    }
    return out;
  }
  // A kinematic cart that passes through the whole row, one gate per frame.
  void drive(SceneObject& cart, int gatesCount) {
    for (int i = 0; i < gatesCount; ++i) {
      cart.node().setPosition({2.0f * static_cast<float>(i), 0, 0});
      frames(1);
    }
  }
  // "enter <name>" lines of a log, in order, without frame numbers.
  static Lines enters(const Lines& log) {
    Lines out;
    for (const std::string& l : log)
      if (l.find(" enter ") != std::string::npos) out.push_back(l.substr(l.find(" enter ") + 1));
    return out;
  }
};

// Removed shapes leave gaps that are closed later, at different fill levels:
// the shapes that stay must still be found, in order, and the removed ones
// never again.
TEST_F(PhysicsRemoval, TheShapesThatStayStillReportAfterManyAreRemoved) {
  struct Case {
    const char* name;
    int gates;
    bool (*removed)(int i);
  };
  const std::vector<Case> cases = {
      {"every other one", 24, [](int i) { return i % 2 == 1; }},
      {"one in ten", 40, [](int i) { return i % 10 == 3; }},
      {"all but the last", 12, [](int i) { return i != 11; }},
      {"the first", 8, [](int i) { return i == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetScene();
    std::vector<SceneObject*> row = gates(c.gates);
    SceneObject& cart = make("Cart", {-10, 0, 0});
    body(cart, true, false);
    box(cart, {0.5f, 0.5f, 0.5f});
    auto cartLog = log(cart);
    frames(2);
    Lines want;
    for (int i = 0; i < c.gates; ++i) {
      if (c.removed(i))
        scene().destroy(*row[static_cast<size_t>(i)]);
      else
        want.push_back("enter Gate" + std::to_string(i));
    }
    frames(1);
    // Shapes added after the removals take their place at the end of the order.
    SceneObject& late = make("Late", {2.0f * static_cast<float>(c.gates), 0, 0});
    box(late, {1, 1, 1}, true);
    want.push_back("enter Late");
    drive(cart, c.gates + 1);
    EXPECT_EQ(enters(*cartLog), want);
  }
}

// A shape destroyed while inside others ends each of its pairs with one exit,
// and its partners' other pairs go on.
TEST_F(PhysicsRemoval, DestroyingAShapeInSeveralPairsEndsEachOnce) {
  SceneObject& a = make("A", {0, 0, 0});
  box(a, {2, 2, 2}, true);
  auto aLog = log(a);
  SceneObject& b = make("B", {0.5f, 0, 0});
  box(b, {2, 2, 2}, true);
  auto bLog = log(b);
  SceneObject& cart = make("Cart", {0.2f, 0, 0});
  body(cart, true, false);
  box(cart, {0.5f, 0.5f, 0.5f});
  SceneObject& other = make("Other", {0.3f, 0, 0});
  body(other, true, false);
  box(other, {0.5f, 0.5f, 0.5f});
  frames(2);
  aLog->clear();
  bLog->clear();
  scene().destroy(cart);
  frames(1);
  const uint64_t f = frameNo();
  EXPECT_EQ(*aLog, (Lines{line(f, "stay", "Cart"), line(f, "stay", "Other"), line(f, "exit", "Cart")}));
  EXPECT_EQ(*bLog, (Lines{line(f, "stay", "Cart"), line(f, "stay", "Other"), line(f, "exit", "Cart")}));
  aLog->clear();
  // The pair that stays, and a shape removed after the one before it.
  frames(1);
  EXPECT_EQ(*aLog, (Lines{line(f + 1, "stay", "Other")}));
  aLog->clear();
  scene().destroy(*other.getComponent<Shape>());
  frames(1);
  EXPECT_EQ(*aLog, (Lines{line(f + 2, "stay", "Other"), line(f + 2, "exit", "Other")}));
}

// Bodies removed in numbers: the shapes of the ones that stay keep moving
// with them, and a shape whose body went becomes a shape of its own.
TEST_F(PhysicsRemoval, ShapesFollowTheBodiesThatStayAfterOthersAreRemoved) {
  SceneObject& zone = make("Zone", {0, 0, 20});
  box(zone, {3, 3, 3}, true);
  auto zoneLog = log(zone);
  std::vector<SceneObject*> carts;
  for (int i = 0; i < 10; ++i) {
    SceneObject& c = make("Cart" + std::to_string(i), {0, 0, 0});
    body(c, true, false);
    SceneObject& part = make("Part" + std::to_string(i), {0, 0, 0}, &c);
    box(part, {0.5f, 0.5f, 0.5f});
    carts.push_back(&c);
  }
  frames(1);
  for (int i = 0; i < 10; i += 2) carts[static_cast<size_t>(i)]->getComponent<PhysicsBody>()->setEnabled(false);
  frames(1);
  // Carts 1 and 3 drive into the zone: their parts come along.
  carts[1]->node().setPosition({0, 0, 20});
  carts[3]->node().setPosition({0, 0, 20});
  frames(1);
  const uint64_t f = frameNo();
  EXPECT_EQ(*zoneLog, (Lines{line(f, "enter", "Part1"), line(f, "enter", "Part3")}));
  zoneLog->clear();
  // Cart 0's part has no body now: moved into the zone it meets nothing
  // (two body-less shapes never meet); given its body back it does.
  carts[0]->node().setPosition({0, 0, 20});
  frames(1);
  EXPECT_EQ(*zoneLog, (Lines{line(f + 1, "stay", "Part1"), line(f + 1, "stay", "Part3")}));
  zoneLog->clear();
  carts[0]->getComponent<PhysicsBody>()->setEnabled(true);
  frames(1);
  EXPECT_EQ(*zoneLog,
            (Lines{line(f + 2, "enter", "Part0"), line(f + 2, "stay", "Part1"), line(f + 2, "stay", "Part3")}));
}

}  // namespace
}  // namespace haul::phystest
