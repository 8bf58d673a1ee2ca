// Field descriptions built without the JSON library read and write JSON:
// every kind loads, saves back what it loaded, reports a wrong value, and
// gives its default; operations take their arguments.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/frame/engine.h"
#include "platform/object/every_field_kind.h"
#include "platform/object/scene.h"
#include "platform/store/store.h"

namespace haul::testing {
namespace {

// Resolves ids against a fixed table.
struct TableRefs : RefResolver {
  // Borrowed pointers: the scene owns the objects, so an entry is good just as long as its object
  // lives.
  std::map<std::string, SceneObject*> objects;
  // A miss is told twice, by null and by the problem text; loading a reference field hands that
  // text back as its own result.
  SceneObject* resolveObject(const std::string& id, std::string& problem) override {
    auto it = objects.find(id);
    if (it != objects.end()) return it->second;
    problem = "no object \"" + id + "\"";
    return nullptr;
  }
};

class FieldCodecTest : public ::testing::Test {
 protected:
  FieldCodecTest() {
    engine.setActiveScene(std::make_unique<Scene>(engine, "codec", 0));
    a = &engine.activeScene()->createObject("a");
    a->setFileId("a");
    b = &engine.activeScene()->createObject("b");
    b->setFileId("b");
    // Both objects carry the component, because loading peer from the id "b" has to find an
    // EveryFieldKind on b.
    comp = &a->addComponent<EveryFieldKind>();
    b->addComponent<EveryFieldKind>();
    refs.objects = {{"a", a}, {"b", b}};
  }
  const FieldDesc& field(const char* name) {
    const FieldDesc* f = EveryFieldKind::staticType().field(name);
    EXPECT_NE(f, nullptr) << name;
    return *f;
  }
  // Declared before engine, which is constructed with it: members are built in this order and torn
  // down in reverse, so the store outlives the engine.
  Store store;
  Engine engine{EngineConfig{}, store};
  SceneObject* a = nullptr;
  SceneObject* b = nullptr;
  EveryFieldKind* comp = nullptr;
  TableRefs refs;
};

TEST_F(FieldCodecTest, EveryKindLoadsAndSavesWhatItLoaded) {
  struct Case {
    const char* field;
    Json value;
    Json saved;  // null: the value itself
  };
  // Rows where saving normalizes the value name the result: a hex colour comes back as four
  // channels with alpha 1, and the number 0 for mode as "Idle". 0.25 is exact in binary, so speed
  // survives the trip through float.
  const Case cases[] = {
      {"count", -42, nullptr},
      {"speed", 0.25, nullptr},
      {"on", false, nullptr},
      {"label", "crate", nullptr},
      {"offset", Json::array({4, 5, 6}), Json::array({4.0, 5.0, 6.0})},
      {"tint", "#00ff00", Json::array({0.0, 1.0, 0.0, 1.0})},
      {"mode", "Stop", nullptr},
      {"mode", 0, "Idle"},
      {"target", "b", nullptr},
      {"peer", "b", nullptr},
      {"steps", Json::array({3, 4, 5}), nullptr},
      {"targets", Json::array({"a", "b", nullptr}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
    const FieldDesc& f = field(c.field);
    EXPECT_EQ(f.load(*comp, c.value, refs), "");
    EXPECT_EQ(f.toJson(*comp), c.saved.is_null() ? c.value : c.saved);
  }
  // The loop loads into one component, so earlier rows still hold here: the id became b's
  // component, and the null in targets kept its place as a third entry.
  EXPECT_EQ(comp->peer.get(), b->getComponent<EveryFieldKind>());
  EXPECT_EQ(comp->targets.size(), 3u);
}

// Each pair of hex digits is one channel over 255, either case; anything but
// "#" and six or eight hex digits is refused and leaves the colour.
TEST_F(FieldCodecTest, HexColoursReadEachPairOfDigits) {
  struct Case {
    const char* text;
    bool ok;
    Color want;
  };
  const Color before{0.5f, 0.25f, 0.125f, 0.75f};
  // FF is 255 and gives 1, 80 is 128 and gives 128/255; six digits leave alpha at 1. Among the
  // refused, "#-1ffff" and "# 12345" have the right length but hold a sign or a space, which a
  // lenient number parser would let through.
  const Case cases[] = {
      {"#000000", true, {0, 0, 0, 1}},
      {"#FF8001", true, {1, 128 / 255.0f, 1 / 255.0f, 1}},
      {"#12abCD7f", true, {0x12 / 255.0f, 0xab / 255.0f, 0xcd / 255.0f, 0x7f / 255.0f}},
      {"#ffffff00", true, {1, 1, 1, 0}},
      {"#12345", false, before},
      {"#1234567", false, before},
      {"123456789", false, before},
      {"#12345g", false, before},
      {"#-1ffff", false, before},
      {"# 12345", false, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Set anew for each row, so a refused text is compared with this colour and not with what the
    // row before loaded.
    comp->tint = before;
    const std::string said = field("tint").load(*comp, c.text, refs);
    EXPECT_EQ(said.empty(), c.ok) << said;
    EXPECT_EQ(comp->tint.r, c.want.r);
    EXPECT_EQ(comp->tint.g, c.want.g);
    EXPECT_EQ(comp->tint.b, c.want.b);
    EXPECT_EQ(comp->tint.a, c.want.a);
  }
}

TEST_F(FieldCodecTest, AWrongValueIsReportedAndLeavesTheField) {
  struct Case {
    const char* field;
    Json value;
    const char* problem;
  };
  // 1LL << 40 is 1099511627776, far above the 2147483647 of a 32-bit int. In the steps row element
  // 0 is fine and element 1, counted from zero, is not.
  const Case cases[] = {
      {"count", 1.5, "expected an integer"},
      {"count", 1LL << 40, "integer out of range"},
      {"speed", "fast", "expected a number"},
      {"on", 1, "expected true or false"},
      {"label", 3, "expected a string"},
      {"offset", Json::array({1, 2}), "expected an array of 3 numbers"},
      {"mode", "Fly", "unknown value \"Fly\""},
      {"target", "nowhere", "no object \"nowhere\""},
      {"steps", Json::array({1, "x"}), "element 1: expected an integer"},
      {"steps", 5, "expected an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const FieldDesc& f = field(c.field);
    const Json before = f.toJson(*comp);
    EXPECT_EQ(f.load(*comp, c.value, refs), c.problem);
    // Guards against half a load: keeping the good 1 of [1, "x"] would leave [1] where [1, 2]
    // stood.
    EXPECT_EQ(f.toJson(*comp), before);
  }
}

TEST_F(FieldCodecTest, DefaultsAreTheValuesOfAFreshComponent) {
  comp->count = 99;  // a changed instance does not change the default
  EXPECT_EQ(field("count").defaultValue(), 7);
  EXPECT_EQ(field("label").defaultValue(), "box");
  EXPECT_EQ(field("mode").defaultValue(), "Run");
  EXPECT_EQ(field("offset").defaultValue(), Json::array({1.0, 2.0, 3.0}));
  EXPECT_EQ(field("target").defaultValue(), nullptr);
  EXPECT_EQ(field("steps").defaultValue(), Json::array({1, 2}));
}

TEST_F(FieldCodecTest, OperationsTakeTheirArguments) {
  const ComponentType& t = EveryFieldKind::staticType();
  ASSERT_NE(t.op("poke"), nullptr);
  // An empty argType marks an op without an argument; call returns a problem text, empty on
  // success, as load does.
  EXPECT_EQ(t.op("poke")->argType, "");
  EXPECT_EQ(t.op("poke")->call(*comp, Json()), "");
  EXPECT_EQ(comp->pokes, 1);
  EXPECT_EQ(t.op("setArg")->argType, "int");
  EXPECT_EQ(t.op("setArg")->call(*comp, 12), "");
  EXPECT_EQ(comp->lastArg, 12);
  EXPECT_EQ(t.op("setArg")->call(*comp, "twelve"), "expected an integer");
  // A refused argument must not reach setArg, so the 12 of the call before stands.
  EXPECT_EQ(comp->lastArg, 12);
}

}  // namespace
}  // namespace haul::testing
