// The end-of-frame flush of destroyed objects: exactly the doomed objects
// leave the scene, its tag index and its call lists; every other object
// stays, in creation order, and keeps running.
#include "../support/engine_fixture.h"

namespace haul::coretest {
namespace {

// A row of objects a..f, all tagged "Player"; c is a child of b and d a
// child of c (b > c > d), so a destroy can hit a root, a child or both.
struct FlushCase {
  const char* name;
  std::vector<std::string> destroy;  // in this order, in one frame
  std::vector<std::string> left;     // objects() afterwards, in order
};

class FlushDestroyed : public EngineTest, public ::testing::WithParamInterface<FlushCase> {};

TEST_P(FlushDestroyed, RemovesExactlyTheDoomedAndKeepsTheRestInOrder) {
  std::vector<TraceProbe*> probes;
  for (const char* n : {"a", "b", "c", "d", "e", "f"}) {
    probes.push_back(&probe(n));
    probes.back()->object().setTag("Player");
  }
  auto find = [&](const std::string& n) -> SceneObject& {
    for (TraceProbe* p : probes)
      if (p->object().name() == n) return p->object();
    throw std::runtime_error("no object " + n);
  };
  find("c").node().setParent(&find("b").node());
  find("d").node().setParent(&find("c").node());
  frames(1);
  for (const std::string& n : GetParam().destroy) scene().destroy(find(n));
  frames(1);

  std::vector<std::string> names;
  for (auto& o : scene().objects()) names.push_back(o->name());
  EXPECT_EQ(names, GetParam().left);
  EXPECT_EQ(scene().countWithTag("Player"), static_cast<int>(GetParam().left.size()));
  std::vector<std::string> tagged;
  for (SceneObject* o : scene().findWithTag("Player")) tagged.push_back(o->name());
  EXPECT_EQ(tagged, GetParam().left);
  EXPECT_EQ(scene().componentCount(), GetParam().left.size());  // one probe each
  // Each doomed object said goodbye once; the survivors still run every pass.
  size_t gone = 6 - GetParam().left.size();
  size_t destroyed = 0;
  for (const auto& e : trace())
    if (e.ends_with(".onDestroy")) ++destroyed;
  EXPECT_EQ(destroyed, gone);
  // Newcomers, likely in the memory the doomed ones had: a stale pointer
  // left in the tag index or a call list would count or call them twice.
  std::vector<std::string> expected = GetParam().left;
  for (size_t i = 0; i < gone; ++i) {
    std::string n = "new" + std::to_string(i);
    probe(n).object().setTag("Player");
    expected.push_back(n);
  }
  tagged.clear();
  for (SceneObject* o : scene().findWithTag("Player")) tagged.push_back(o->name());
  EXPECT_EQ(tagged, expected);
  frames(1);
  trace().clear();
  frames(1);
  for (const std::string& n : expected) {
    EXPECT_EQ(traceOf(n + ".update").size(), 1u) << n;
    EXPECT_EQ(traceOf(n + ".lateUpdate").size(), 1u) << n;
  }
  // Nothing destroyed is called again (a stale entry in a call list would be).
  for (const auto& e : trace()) {
    std::string who = e.substr(0, e.find('.'));
    EXPECT_NE(std::find(expected.begin(), expected.end(), who), expected.end()) << e;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FlushDestroyed,
                         ::testing::Values(FlushCase{"OneRoot", {"e"}, {"a", "b", "c", "d", "f"}},
                                           FlushCase{"FirstAndLast", {"f", "a"}, {"b", "c", "d", "e"}},
                                           FlushCase{"ParentTakesItsChildren", {"b"}, {"a", "e", "f"}},
                                           FlushCase{"ChildThenParent", {"d", "b"}, {"a", "e", "f"}},
                                           FlushCase{"ParentThenChild", {"b", "c"}, {"a", "e", "f"}},
                                           FlushCase{"MiddleOfAChain", {"c"}, {"a", "b", "e", "f"}},
                                           FlushCase{"GrandchildAndAnotherRoot", {"d", "a"}, {"b", "c", "e", "f"}}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace haul::coretest
