// Component look-ups by C++ type remember, per class, whether it converts to
// the type asked for. The answers must be those of a cast: per class (not
// per ComponentType, which a subclass may share with its base), for bases
// and exact types, and still right when more classes are asked about than
// the memo has room for.
#include "../support/engine_fixture.h"

namespace haul::coretest {
namespace {

// Every probe class reports the same ComponentType: only the C++ class tells them apart.
const ComponentType& sharedProbeType() {
  static const ComponentType type = [] {
    ComponentType t;
    t.name = "CastProbe";
    return t;
  }();
  return type;
}

class CastProbeBase : public Component {
 public:
  const ComponentType& type() const override { return sharedProbeType(); }
};
template <int N>
class CastProbe : public CastProbeBase {};
class CastProbeLeaf : public CastProbe<0> {};  // a subclass of a probe class

constexpr int kClasses = 80;  // more classes than a memo's slots

template <int... N>
void addProbe(SceneObject& o, int which, std::integer_sequence<int, N...>) {
  ((which == N ? static_cast<void>(o.addComponent<CastProbe<N>>()) : static_cast<void>(0)), ...);
}
template <int... N>
std::vector<bool> probeHits(const SceneObject& o, std::integer_sequence<int, N...>) {
  return {(o.getComponent<CastProbe<N>>() != nullptr)...};
}

using ComponentCastTest = EngineTest;

TEST_F(ComponentCastTest, EachClassAnswersForItselfWhenManyShareOneComponentType) {
  constexpr auto all = std::make_integer_sequence<int, kClasses>{};
  std::vector<SceneObject*> objects;
  for (int k = 0; k < kClasses; ++k) {
    SceneObject& o = object("o" + std::to_string(k));
    addProbe(o, k, all);
    objects.push_back(&o);
  }
  // Twice: the second round reads remembered answers, in another order.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < kClasses; ++i) {
      const int k = round == 0 ? i : kClasses - 1 - i;
      std::vector<bool> hits = probeHits(*objects[static_cast<size_t>(k)], all);
      for (int j = 0; j < kClasses; ++j)
        EXPECT_EQ(hits[static_cast<size_t>(j)], j == k) << "object " << k << " asked for class " << j;
      EXPECT_NE(objects[static_cast<size_t>(k)]->getComponent<CastProbeBase>(), nullptr) << k;
      EXPECT_EQ(objects[static_cast<size_t>(k)]->getComponent<CastProbeLeaf>(), nullptr) << k;
    }
}

TEST_F(ComponentCastTest, BasesSubclassesAndMissesAnswerAsACast) {
  SceneObject& plain = object("plain");
  auto& p0 = plain.addComponent<CastProbe<0>>();
  SceneObject& leafy = object("leafy");
  auto& leaf = leafy.addComponent<CastProbeLeaf>();
  SceneObject& child = object("child");
  child.node().setParent(&leafy.node());
  auto& p1 = child.addComponent<CastProbe<1>>();

  struct Case {
    const char* what;
    const Component* got;
    const Component* want;
  };
  for (int round = 0; round < 2; ++round) {
    const Case cases[] = {
        {"exact class", plain.getComponent<CastProbe<0>>(), &p0},
        {"base of the class", plain.getComponent<CastProbeBase>(), &p0},
        {"a subclass it is not", plain.getComponent<CastProbeLeaf>(), nullptr},
        {"subclass as its base class", leafy.getComponent<CastProbe<0>>(), &leaf},
        {"subclass exact", leafy.getComponent<CastProbeLeaf>(), &leaf},
        {"a sibling class", leafy.getComponent<CastProbe<1>>(), nullptr},
        {"in children", leafy.getComponentInChildren<CastProbe<1>>(), &p1},
        {"scene-wide, first by creation", scene().findObjectOfType<CastProbe<0>>(), &p0},
        {"scene-wide, a subclass only", scene().findObjectOfType<CastProbeLeaf>(), &leaf},
        {"scene-wide miss", scene().findObjectOfType<CastProbe<7>>(), nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << " (round " << round << ")";
    EXPECT_EQ(scene().findObjectsOfType<CastProbe<0>>().size(), 2u);
    EXPECT_EQ(leafy.getComponentsInChildren<CastProbeBase>().size(), 2u);
  }
}

}  // namespace
}  // namespace haul::coretest
