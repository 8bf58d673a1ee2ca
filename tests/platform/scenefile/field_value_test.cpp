// Field codecs read the loader's compact values exactly as they read
// nlohmann's: for every kind of field and a table of values right and wrong,
// both readings leave the same field value and say the same words.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/frame/engine.h"
#include "platform/object/every_field_kind.h"
#include "platform/object/scene.h"
#include "platform/scenefile/json_doc.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/store/store.h"

namespace haul::testing {
namespace {

// Loads each text into two twin components, one through nlohmann's parser and one through the
// loader's own document, then compares the message returned and the value left in the field.
// References in the texts are looked up by TableRefs, a plain map from id to object, so no scene
// file is needed. An id missing from the map yields null and fills in the problem, which lets both
// readings meet the same unresolved reference.
struct TableRefs : RefResolver {
  std::map<std::string, SceneObject*> objects;
  SceneObject* resolveObject(const std::string& id, std::string& problem) override {
    auto it = objects.find(id);
    if (it != objects.end()) return it->second;
    problem = "no object \"" + id + "\"";
    return nullptr;
  }
};

TEST(FieldValueCodec, EveryKindReadsCompactValuesLikeNlohmannValues) {
  Store store;
  Engine engine{EngineConfig{}, store};
  engine.setActiveScene(std::make_unique<Scene>(engine, "codec", 0));
  Scene& scene = *engine.activeScene();
  SceneObject& a = scene.createObject("a");
  SceneObject& b = scene.createObject("b");
  SceneObject& bare = scene.createObject("bare");  // carries no EveryFieldKind
  auto& viaJson = a.addComponent<EveryFieldKind>();
  auto& viaValue = b.addComponent<EveryFieldKind>();
  TableRefs refs;
  // "nowhere" is left out on purpose, while "bare" resolves to an object that lacks the component:
  // two different ways for a reference to go wrong.
  refs.objects = {{"a", &a}, {"b", &b}, {"bare", &bare}};

  // Values of every shape, each tried on every field.
  const char* values[] = {"0",
                          "-42",
                          "7",
                          "2147483647",
                          "2147483648",
                          "-2147483649",
                          "18446744073709551615",
                          "9223372036854775808",
                          "1.5",
                          "-0.25",
                          "3.5e38",
                          "1e300",
                          "true",
                          "false",
                          "null",
                          "\"\"",
                          "\"a\"",
                          "\"b\"",
                          "\"bare\"",
                          "\"nowhere\"",
                          "\"Stop\"",
                          "\"Fly\"",
                          "\"#00ff00\"",
                          "\"#00ff0080\"",
                          "\"#0g0000\"",
                          "\"#-1ffff\"",
                          "[]",
                          "[1, 2]",
                          "[1, 2, 3]",
                          "[1, 2, 3, 4]",
                          "[1, 2, 3, 4, 5]",
                          "[1, \"x\", 3]",
                          "[0, 1e39, 0]",
                          "[1, 2, 99999999999]",
                          "[\"a\", \"b\", null]",
                          "[\"a\", 3]",
                          "[\"a\", \"nowhere\"]",
                          "{}",
                          "{\"a\": 1}"};
  int fieldsWithFastForm = 0;
  for (const FieldDesc& f : EveryFieldKind::staticType().fields) {
    // A field skipped here is not forgotten: the count after the loops then falls short of the
    // number of fields and the test fails.
    if (!f.loadValueFn) continue;
    ++fieldsWithFastForm;
    // Several texts sit at the edge of a type: 2147483647 is the largest 32-bit int and 2147483648
    // one past it, while 3.5e38 is just over the largest float, about 3.4e38.
    for (const char* text : values) {
      SCOPED_TRACE(f.name + " = " + text);
      // The same starting value in both components.
      ASSERT_EQ(f.load(viaJson, f.defaultValue(), refs), "");
      // Without this reset a refused text would leave the value of the text before it, and a
      // difference could come from an earlier round.
      ASSERT_EQ(f.load(viaValue, f.defaultValue(), refs), "");
      JsonDoc doc;
      std::vector<std::string> problems;
      ASSERT_TRUE(parseJsonDoc(text, "v.json", doc, problems));
      std::string saidJson = f.load(viaJson, nlohmann::json::parse(text), refs);
      std::string saidValue = f.loadValueFn(viaValue, doc.root(), refs);
      // An empty string means the value was accepted, so this also checks that both readings
      // accept the same texts.
      EXPECT_EQ(saidValue, saidJson);
      // Handles of a component name the object that carries it: compare those.
      nlohmann::json got = f.toJson(viaValue), want = f.toJson(viaJson);
      // Compared after refusals too. For [1, "x", 3], a reader that stored the 1 before stopping
      // would say the same words as one that stored nothing, and only this line would tell them
      // apart.
      EXPECT_EQ(got, want);
    }
  }
  EXPECT_EQ(fieldsWithFastForm, static_cast<int>(EveryFieldKind::staticType().fields.size()))
      << "every basic kind has a compact form";
}

}  // namespace
}  // namespace haul::testing
