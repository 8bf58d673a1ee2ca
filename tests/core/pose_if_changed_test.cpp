// Pose writes that skip exact repeats: a node holds what the plain setter
// would have stored, and its change stamp stays put only when nothing changed.
#include "core/pose_if_changed.h"

#include <cstring>
#include <functional>

#include "platform/object/scene.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

// Runs a table of pose writes on pairs of nodes built alike, one written through the skipping
// functions and one through the plain setters. Both must end with the same bits in local position
// and rotation, and the skipping node's change stamp must move just where the case says so. A
// write is a closure that takes the node and a flag choosing the route, so both nodes get the same
// request.
template <class T>
bool sameStoredBits(const T& a, const T& b) {
  // Bytes are compared because float == takes -0 and +0 as equal, which would hide a write wrongly
  // skipped between the two.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class PoseIfChanged : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameComponents();
    engine.setActiveScene(std::make_unique<Scene>(engine, "poses", 1));
  }
  // A node at `at`, at the root or under a turned and scaled parent (where a
  // world position does not round-trip exactly).
  Node& node(bool parented, Vec3 at) {
    Scene& s = *engine.activeScene();
    SceneObject& o = s.createObject("node");
    if (parented) {
      SceneObject& p = s.createObject("parent");
      p.node().setPosition({5.1f, 0.3f, -2.7f});
      p.node().setRotation(Quat::euler(10, 37, 0));
      p.node().setLocalScale({2, 0.5f, 3});
      o.node().setParent(&p.node(), false);
    }
    // Set after the parenting, so `at` is the local position with or without a parent.
    o.node().setLocalPosition(at);
    // The rotation cases depend on this value: euler(0, 33, 5) is their exact repeat and euler(0,
    // 33, 6) their change.
    o.node().setLocalRotation(Quat::euler(0, 33, 5));
    return o.node();
  }
  Store store;
  Engine engine{EngineConfig{}, store};
};

TEST_F(PoseIfChanged, StoresWhatTheSetterWouldAndKeepsTheStampOnlyForExactRepeats) {
  using Write = std::function<void(Node&, bool skipping)>;
  auto localPosition = [](Vec3 p) -> Write {
    return [p](Node& n, bool skipping) { skipping ? setLocalPositionIfChanged(n, p) : n.setLocalPosition(p); };
  };
  auto localRotation = [](Quat q) -> Write {
    return [q](Node& n, bool skipping) { skipping ? setLocalRotationIfChanged(n, q) : n.setLocalRotation(q); };
  };
  // Takes a function, not a value, because the target depends on where the node is; each node of a
  // pair works out its own from the same start.
  auto worldPosition = [](std::function<Vec3(const Node&)> to) -> Write {
    return [to](Node& n, bool skipping) { skipping ? setPositionIfChanged(n, to(n)) : n.setPosition(to(n)); };
  };
  const auto here = [](const Node& n) { return n.position(); };
  const auto ahead = [](const Node& n) { return n.position() + Vec3{0, 0, 1e-3f}; };
  constexpr Vec3 kAt{1.3f, 0.7f, -0.2f};
  struct Case {
    const char* what;
    bool parented;
    Vec3 start;
    Write write;
    bool changes;
  } cases[] = {
      {"the same local position", false, kAt, localPosition(kAt), false},
      {"the same local position under a parent", true, kAt, localPosition(kAt), false},
      {"another local position", false, kAt, localPosition({1.3f, 0.7f, -0.21f}), true},
      {"+0 where -0 is: equal numbers, other bits", false, {1.3f, 0.7f, -0.0f}, localPosition({1.3f, 0.7f, 0}), true},
      {"the same local rotation", true, kAt, localRotation(Quat::euler(0, 33, 5)), false},
      {"another local rotation", false, kAt, localRotation(Quat::euler(0, 33, 6)), true},
      {"a root to where it is", false, kAt, worldPosition(here), false},
      {"a root moved", false, kAt, worldPosition(ahead), true},
      {"under a parent: always written", true, kAt, worldPosition(here), true},
      {"under a parent, moved", true, kAt, worldPosition(ahead), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node& skipping = node(c.parented, c.start);
    Node& plain = node(c.parented, c.start);
    // Read once the node is fully built, so that only the write under test can move the stamp.
    const uint64_t before = skipping.changeStamp();
    c.write(skipping, true);
    c.write(plain, false);
    EXPECT_TRUE(sameStoredBits(skipping.localPosition(), plain.localPosition()));
    EXPECT_TRUE(sameStoredBits(skipping.localRotation(), plain.localRotation()));
    EXPECT_EQ(skipping.changeStamp() != before, c.changes);
  }
}

}  // namespace
}  // namespace haul::testing
