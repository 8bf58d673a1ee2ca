// Scene files: a valid scene with prefab instances and overrides, and one
// problem naming the file and the JSON pointer for each kind of bad input.
#include "platform/scenefile/scene_loader.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "../support/engine_fixture.h"
#include "platform/scenefile/asset_library.h"
#include "platform/ui/ui_components.h"
#include "platform/util/log.h"

namespace haul::coretest {
namespace {

namespace fs = std::filesystem;
// HAUL_SOURCE_DIR has to expand to a string literal, because it is joined to the path by placing
// two literals side by side.
const std::string kAssets = HAUL_SOURCE_DIR "/tests/data/assets";

class SceneFileTest : public EngineTest {
 protected:
  // Builds the engine on the test assets, with the store from EngineTest. The folder name holds
  // the process id, so test processes running at the same time do not delete each other's files.
  // Tests within one process reuse the name, which works because the destructor removes the
  // folder.
  SceneFileTest() {
    engine = std::make_unique<Engine>(EngineConfig{"coretest", kAssets}, store);
    engine->log().setQuiet(true);
    dir = fs::temp_directory_path() / ("haul_scenefile_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  ~SceneFileTest() override { fs::remove_all(dir); }

  // Waking is deferred before the load starts, so the caller can look at the finished scene first
  // and then call wakeAll() itself. The scene is returned even when the report holds problems. The
  // path goes to the loader unchanged, and the tests expect problems to begin with that same text.
  std::unique_ptr<Scene> load(const std::string& path, LoadReport& report) {
    auto s = std::make_unique<Scene>(*engine, "loaded", 0);
    s->setDeferWake(true);
    report = loadSceneFile(path, *s, engine->assets());
    return s;
  }
  std::string write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(p) << text;
    return p.string();
  }
  fs::path dir;
};

TEST_F(SceneFileTest, ValidSceneWithPrefabInstancesAndOverridesLoads) {
  LoadReport r;
  auto s = load(kAssets + "/scenes/valid.json", r);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  ASSERT_TRUE(r.ok()) << r.problems.front();
  EXPECT_TRUE(trace().empty()) << "nothing wakes while the file is loaded";

  SceneObject* truck = s->findByFileId("truck");
  ASSERT_NE(truck, nullptr);
  EXPECT_EQ(truck->name(), "Truck");
  EXPECT_EQ(truck->tag(), "Truck");
  EXPECT_EQ(truck->layer(), 3);
  EXPECT_EQ(truck->node().localPosition(), (Vec3{1, 2, 3}));
  // The angle is compared with a tolerance, while position and scale must match exactly.
  EXPECT_NEAR(truck->node().eulerAngles().y, 90, 1e-3);
  EXPECT_EQ(truck->node().localScale(), (Vec3{2, 2, 2}));

  FieldProbe* f = truck->getComponent<FieldProbe>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->count, 7);
  EXPECT_FLOAT_EQ(f->speed, 2.5f);
  EXPECT_TRUE(f->flag);
  EXPECT_EQ(f->words, "hi");
  EXPECT_EQ(f->offset, (Vec3{4, 5, 6}));
  EXPECT_NEAR(f->tint.r, 1, 1e-6);
  // 128 / 255.0f is about 0.502. The float divisor matters: with two integers the quotient would
  // be 0.
  EXPECT_NEAR(f->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(f->mood, Mood::Busy);
  EXPECT_EQ(f->numbers, (std::vector<int>{1, 2}));

  SceneObject* crate1 = s->findByFileId("crate1");
  // An object inside a prefab instance is found by the instance's id, a slash and its id in the
  // prefab, so "lid" within "crate1" becomes "crate1/lid".
  SceneObject* lid1 = s->findByFileId("crate1/lid");
  SceneObject* wheel = s->findByFileId("wheel");
  ASSERT_TRUE(crate1 && lid1 && wheel);
  EXPECT_EQ(f->target.get(), lid1);
  EXPECT_EQ(f->probe.get(), lid1->getComponent<TraceProbe>());
  ASSERT_EQ(f->items.size(), 3u);
  EXPECT_EQ(f->items[0].get(), crate1);
  // An empty entry keeps its place in the list. If it were dropped, the wheel would move from
  // index 2 to index 1.
  EXPECT_FALSE(f->items[1].isAssigned());
  EXPECT_EQ(f->items[2].get(), wheel);
  EXPECT_EQ(wheel->node().parent(), &truck->node());
  // The probe exists but is disabled, which is why the trace at the end has "wheel.awake" and no
  // "wheel.onEnable".
  EXPECT_FALSE(wheel->getComponent<TraceProbe>()->enabled());

  // The instance: placed, renamed, overridden, references inside it remapped.
  EXPECT_EQ(crate1->name(), "FirstCrate");
  EXPECT_EQ(crate1->tag(), "Cargo");
  EXPECT_EQ(crate1->node().position(), (Vec3{10, 0, 0}));
  EXPECT_EQ(lid1->node().parent(), &crate1->node());
  EXPECT_EQ(lid1->node().localPosition(), (Vec3{0, 2, 0}));
  EXPECT_EQ(lid1->getComponent<FieldProbe>()->count, 10);
  // Both references must lead to this instance's own lid, not to the prefab's lid or that of
  // crate2.
  EXPECT_EQ(crate1->getComponent<FieldProbe>()->target.get(), lid1);
  EXPECT_EQ(crate1->getComponent<FieldProbe>()->probe.get(), lid1->getComponent<TraceProbe>());
  // A second instance of the same prefab is untouched by the first's overrides.
  SceneObject* lid2 = s->findByFileId("crate2/lid");
  ASSERT_NE(lid2, nullptr);
  EXPECT_EQ(lid2->node().localPosition(), (Vec3{0, 0.5f, 0}));
  // The first instance has 10 here and a lid at height 2, this one 9 and 0.5. Overrides written
  // into shared prefab data would show up as equal values.
  EXPECT_EQ(lid2->getComponent<FieldProbe>()->count, 9);
  EXPECT_EQ(s->findByFileId("crate2")->name(), "crate");

  SceneObject* loose = s->findByFileId("loose");
  EXPECT_EQ(loose->node().parent(), &truck->node());
  EXPECT_FALSE(loose->activeInHierarchy());
  FieldProbe* maker = s->findByFileId("maker")->getComponent<FieldProbe>();
  ASSERT_TRUE(maker->target);
  // This target is an object of a template scene, not one of the objects in the loaded scene.
  EXPECT_TRUE(maker->target->scene().isTemplateScene());

  s->wakeAll();
  // The order counts as well as the content: the wheel comes first, then the two lids, with
  // onEnable directly after awake for one lid before the next lid wakes.
  EXPECT_EQ(trace(),
            (std::vector<std::string>{"wheel.awake", "lid.awake", "lid.onEnable", "lid.awake", "lid.onEnable"}));
}

struct BadCase {
  // Serves as both the file name and the test name, so it must be unique and made of characters
  // GoogleTest accepts in names, such as letters and digits.
  const char* name;
  const char* json;
  const char* pointer;  // after "file: "
  const char* words;    // part of what is said to be wrong
};

class BadInput : public SceneFileTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, GivesOneProblemNamingTheFileAndPointer) {
  const BadCase& c = GetParam();
  std::string path = write(std::string(c.name) + ".json", c.json);
  LoadReport r;
  auto s = load(path, r);
  // A size other than 1 may be 0, so the message checks for an empty list before it reads the
  // first and last problem.
  ASSERT_EQ(r.problems.size(), 1u) << (r.problems.empty() ? "none" : r.problems[0] + " / " + r.problems.back());
  const std::string& p = r.problems[0];
  // Searching backwards from position 0 can match only at the start, so this is a "begins with"
  // check. The closing ": " keeps a longer pointer from passing: "/objects/0" for MissingId does
  // not accept "/objects/0/id".
  EXPECT_EQ(p.rfind(path + ": " + c.pointer + ": ", 0), 0u) << p;
  EXPECT_NE(p.find(c.words), std::string::npos) << p;
  // A scene left over from a failed load must still get through waking.
  s->wakeAll();
}

// The pointer leads to the place in the scene file, even when the cause lies elsewhere: a broken
// prefab is reported at "/objects/0/prefab". A wrong list element is reported at its field, with
// the index in the words. Components in an object are addressed by index, those in overrides by
// type name. In a key, "~" becomes "~0" and "/" becomes "~1", so "a/b~c" reads "a~1b~0c".
INSTANTIATE_TEST_SUITE_P(
    Kinds, BadInput,
    ::testing::Values(
        BadCase{"InvalidJson", "{\n  \"objects\": [\n    {\"id\": \"a\",, }\n  ]\n}", "line 3, column 16",
                "not valid JSON"},
        BadCase{"TruncatedJson", "{\"objects\": [", "line 1, column 14", "not valid JSON"},
        BadCase{"UnknownComponentType", R"({"objects": [{"id": "a", "components": [{"type": "Nope"}]}]})",
                "/objects/0/components/0/type", "unknown component type \"Nope\""},
        BadCase{"UnknownField",
                R"({"objects": [{"id": "a", "components": [{"type": "FieldProbe", "fields": {"colour": 1}}]}]})",
                "/objects/0/components/0/fields/colour", "unknown field \"colour\""},
        BadCase{"WrongFieldType",
                R"({"objects": [{"id": "a", "components": [{"type": "FieldProbe", "fields": {"count": "7"}}]}]})",
                "/objects/0/components/0/fields/count", "expected an integer"},
        BadCase{"FloatForInt",
                R"({"objects": [{"id": "a", "components": [{"type": "FieldProbe", "fields": {"count": 1.5}}]}]})",
                "/objects/0/components/0/fields/count", "expected an integer"},
        BadCase{"WrongElementType",
                R"({"objects": [{"id": "a", "components": [{"type": "FieldProbe", "fields": {"items": ["a", 3]}}]}]})",
                "/objects/0/components/0/fields/items", "element 1"},
        BadCase{"UnknownEnumName",
                R"({"objects": [{"id": "a", "components": [{"type": "FieldProbe", "fields": {"mood": "Angry"}}]}]})",
                "/objects/0/components/0/fields/mood", "unknown value \"Angry\""},
        BadCase{"DanglingReference",
                R"({"objects": [{"id": "a", "components": [{"type": "FieldProbe", "fields": {"target": "ghost"}}]}]})",
                "/objects/0/components/0/fields/target", "no object with id \"ghost\""},
        BadCase{"ReferenceWithoutTheComponent",
                R"({"objects": [{"id": "a", "components": [{"type": "FieldProbe", "fields": {"probe": "a"}}]}]})",
                "/objects/0/components/0/fields/probe", "has no TraceProbe"},
        BadCase{"DanglingParent", R"({"objects": [{"id": "a"}, {"id": "b", "parent": "ghost"}]})", "/objects/1/parent",
                "no object with id \"ghost\""},
        BadCase{"DuplicateId", R"({"objects": [{"id": "a"}, {"id": "b", "children": [{"id": "a"}]}]})",
                "/objects/1/children/0/id", "used twice"},
        BadCase{"MissingId", R"({"objects": [{"name": "a"}]})", "/objects/0", "needs an \"id\""},
        BadCase{"MissingPrefab", R"({"objects": [{"id": "a", "prefab": "nope"}]})", "/objects/0/prefab",
                "bad prefab \"nope\""},
        BadCase{"BrokenPrefab", R"({"objects": [{"id": "a", "prefab": "badcrate"}]})", "/objects/0/prefab",
                "unknown component type \"NoSuchThing\""},
        BadCase{
            "PrefabReference",
            R"({"objects": [{"id": "a", "components": [{"type": "FieldProbe", "fields": {"target": "prefab:nope"}}]}]})",
            "/objects/0/components/0/fields/target", "no usable prefab \"nope\""},
        BadCase{"OverrideOfNoObject", R"({"objects": [{"id": "a", "prefab": "crate", "overrides": {"hinge": {}}}]})",
                "/objects/0/overrides/hinge", "the prefab has no object \"hinge\""},
        BadCase{
            "OverrideWrongFieldType",
            R"({"objects": [{"id": "a", "prefab": "crate", "overrides": {"lid": {"components": {"FieldProbe": {"flag": 1}}}}}]})",
            "/objects/0/overrides/lid/components/FieldProbe/flag", "expected true or false"},
        BadCase{"UnknownObjectKey", R"({"objects": [{"id": "a", "colour": "red"}]})", "/objects/0/colour",
                "unknown key \"colour\""},
        BadCase{"UnknownTopLevelKey", R"({"objects": [], "lights": []})", "/lights", "unknown key \"lights\""},
        BadCase{"UnknownComponentKey",
                R"({"objects": [{"id": "a", "components": [{"type": "FieldProbe", "feilds": {}}]}]})",
                "/objects/0/components/0/feilds", "unknown key \"feilds\""},
        BadCase{"LayerOutOfRange", R"({"objects": [{"id": "a", "layer": 32}]})", "/objects/0/layer", "0 to 31"},
        BadCase{"BadPosition", R"({"objects": [{"id": "a", "position": [1, 2]}]})", "/objects/0/position",
                "expected [x, y, z]"},
        BadCase{
            "ClickBindingToNoOperation",
            R"({"objects": [{"id": "a", "components": [{"type": "FieldProbe"}, {"type": "Button", "fields": {"onClick": [{"target": "a", "component": "FieldProbe", "op": "jump"}]}}]}]})",
            "/objects/0/components/1/fields/onClick", "no operation \"jump\""},
        BadCase{"PointerTokensAreEscaped",
                R"({"objects": [{"id": "a", "components": [{"type": "FieldProbe", "fields": {"a/b~c": 1}}]}]})",
                "/objects/0/components/0/fields/a~1b~0c", "unknown field"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SceneFileTest, UnreadableFileIsOneProblem) {
  LoadReport r;
  std::string path = (dir / "absent.json").string();
  auto s = load(path, r);
  ASSERT_EQ(r.problems.size(), 1u);
  // There is no place inside the file to name, so the whole text is compared and no pointer
  // follows the path.
  EXPECT_EQ(r.problems[0], path + ": cannot be opened");
}

TEST_F(SceneFileTest, EveryProblemOfAFileIsReported) {
  // Four problems are expected: the unknown type, true given for an integer, the unknown field "x"
  // and the second "a". To find them all, the loader must go on after a bad component, a bad field
  // and a bad object.
  std::string path = write("many.json", R"({"objects": [
    {"id": "a", "components": [{"type": "Nope"}, {"type": "FieldProbe", "fields": {"count": true, "x": 1}}]},
    {"id": "a"}
  ]})");
  LoadReport r;
  auto s = load(path, r);
  EXPECT_EQ(r.problems.size(), 4u);
}

TEST_F(SceneFileTest, CheckAssetFileTellsGameSceneAndPrefabFilesApart) {
  EXPECT_TRUE(checkAssetFile(kAssets + "/games/coretest.json", engine->assets()).ok());
  EXPECT_TRUE(checkAssetFile(kAssets + "/scenes/valid.json", engine->assets()).ok());
  EXPECT_TRUE(checkAssetFile(kAssets + "/prefabs/crate.json", engine->assets()).ok());
  // The broken scene gives its one problem through the check as well, with the same file and
  // pointer form as a load.
  LoadReport broken = checkAssetFile(kAssets + "/scenes/broken.json", engine->assets());
  ASSERT_EQ(broken.problems.size(), 1u);
  EXPECT_NE(broken.problems[0].find("broken.json: /objects/1/components/0/type"), std::string::npos);
  EXPECT_EQ(checkAssetFile(kAssets + "/prefabs/badcrate.json", engine->assets()).problems.size(), 1u);
  // Checking files, prefabs included, must not wake any component.
  EXPECT_TRUE(trace().empty());
}

}  // namespace
}  // namespace haul::coretest
