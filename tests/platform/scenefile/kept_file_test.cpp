// Files loaded again by the same process: parsed documents and prefab
// templates are kept, and a file edited between two loads (even to text of
// the same length, within the same clock tick) is read as it now stands.
// Bad input is named as precisely on a second read as on the first.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/engine_fixture.h"
#include "platform/scenefile/asset_library.h"
#include "platform/scenefile/json_doc.h"
#include "platform/scenefile/kept_docs.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/util/log.h"

namespace haul::coretest {
namespace {

namespace fs = std::filesystem;

// Loads files, edits them and loads them again, to show that what the process keeps never hides an
// edit and never changes a result. The first tests compare two loads around an edit, through the
// scene, the prefab template or the parsed document. The later ones turn whole object trees into
// text and compare a clone with a fresh load, and a load from kept files with one that starts
// anew. All of them share the fixture's folder and engine, and the scenes refer to that engine, so
// they must be gone before it is replaced.
class KeptFileTest : public EngineTest {
 protected:
  KeptFileTest() {
    dir = fs::temp_directory_path() / ("haul_kept_" + std::to_string(::getpid()));
    fs::create_directories(dir / "prefabs");
    fs::create_directories(dir / "scenes");
    engine = std::make_unique<Engine>(EngineConfig{"coretest", dir.string()}, store);
    engine->log().setQuiet(true);
  }
  ~KeptFileTest() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    // Truncating matters when a shorter text replaces a longer one, as no old tail may stay
    // behind. The temporary stream closes at the end of the statement, so the next load sees the
    // whole text.
    std::ofstream(p, std::ios::trunc) << text;
    return p.string();
  }
  // A prefab "box" whose root FieldProbe counts `count`, with a child "lid".
  void writeBox(int count, const std::string& lidTag = "Lid") {
    // Counts of one digit and tags of equal length give files of equal size. The tests rely on
    // this to make edits that the file size cannot reveal.
    write("prefabs/box.json",
          R"({"objects": [{"id": "box", "components": [{"type": "FieldProbe", "fields": {"count": )" +
              std::to_string(count) + R"(, "target": "lid"}}],
      "children": [{"id": "lid", "tag": ")" +
              lidTag + R"("}]}]})");
  }
  // The scene is handed to the caller so that an earlier load can still be inspected after a later
  // one. The report is replaced, not added to, so one LoadReport can serve many loads.
  std::unique_ptr<Scene> load(const std::string& path, LoadReport& report) {
    auto s = std::make_unique<Scene>(*engine, "loaded", 0);
    s->setDeferWake(true);
    report = loadSceneFile(path, *s, engine->assets());
    return s;
  }
  // Gives -1 when the object or its FieldProbe is missing. No test here writes that count, so a
  // missing object cannot pass for a loaded one.
  int countOf(Scene& s, const std::string& id) {
    SceneObject* o = s.findByFileId(id);
    FieldProbe* f = o ? o->getComponent<FieldProbe>() : nullptr;
    return f ? f->count : -1;
  }
  fs::path dir;
};

const char* kOneBox = R"({"objects": [{"id": "b", "prefab": "box"}]})";

// writeBox(1) and writeBox(2) differ in one digit, so the edit keeps the length. The new count can
// only come from the text as it now stands.
TEST_F(KeptFileTest, PrefabEditedBetweenTwoLoadsIsMadeAgain) {
  const std::string scene = write("scenes/s.json", kOneBox);
  LoadReport r;
  writeBox(1);
  auto first = load(scene, r);
  ASSERT_TRUE(r.ok()) << r.problems.front();
  EXPECT_EQ(countOf(*first, "b"), 1);
  // Unchanged: the same template serves the next load.
  SceneObject* kept = engine->assets().prefab("box", r.problems);
  // The same length, written at once: neither size nor time tells it apart.
  writeBox(2);
  auto second = load(scene, r);
  ASSERT_TRUE(r.ok()) << r.problems.front();
  EXPECT_EQ(countOf(*second, "b"), 2);
  // The first scene is still alive here. Making the template again must not reach into objects
  // that were copied from the old one.
  EXPECT_EQ(countOf(*first, "b"), 1) << "what was loaded before stays as it was";
  SceneObject* remade = engine->assets().prefab("box", r.problems);
  // Comparing addresses means something only because the old template still exists, as the read
  // through kept below needs too. A freed one could have its address used again.
  EXPECT_NE(remade, kept);
  EXPECT_EQ(remade->getComponent<FieldProbe>()->count, 2);
  EXPECT_EQ(kept->getComponent<FieldProbe>()->count, 1) << "the old template outlives its file's edit";
  EXPECT_EQ(engine->assets().prefab("box", r.problems), remade) << "kept again while the file stays";
}

// Only box.json changes, while pallet.json stays the same. A kept pallet template must therefore
// depend on the files it instances, not just on its own. The id p/top/lid joins the instance in
// the scene, the instance in the pallet and the child in the box.
TEST_F(KeptFileTest, PrefabInsideAPrefabEditedIsSeenThroughTheOuterOne) {
  writeBox(1, "Lid");
  write("prefabs/pallet.json", R"({"objects": [{"id": "pallet", "children": [{"id": "top", "prefab": "box"}]}]})");
  const std::string scene = write("scenes/s.json", R"({"objects": [{"id": "p", "prefab": "pallet"}]})");
  LoadReport r;
  auto first = load(scene, r);
  ASSERT_TRUE(r.ok()) << r.problems.front();
  ASSERT_NE(first->findByFileId("p/top/lid"), nullptr);
  EXPECT_EQ(first->findByFileId("p/top/lid")->tag(), "Lid");
  writeBox(1, "Cap");
  auto second = load(scene, r);
  ASSERT_TRUE(r.ok()) << r.problems.front();
  ASSERT_NE(second->findByFileId("p/top/lid"), nullptr);
  EXPECT_EQ(second->findByFileId("p/top/lid")->tag(), "Cap");
}

// "Alpha" and "Gamma" have the same length, so the size of the scene file does not give the edit
// away either.
TEST_F(KeptFileTest, SceneFileEditedBetweenTwoLoadsIsReadAgain) {
  writeBox(1);
  const std::string scene = write("scenes/s.json", R"({"objects": [{"id": "a", "name": "Alpha"}]})");
  LoadReport r;
  auto first = load(scene, r);
  ASSERT_TRUE(r.ok());
  write("scenes/s.json", R"({"objects": [{"id": "a", "name": "Gamma"}]})");
  auto second = load(scene, r);
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(first->findByFileId("a") && second->findByFileId("a"));
  EXPECT_EQ(second->findByFileId("a")->name(), "Gamma");
  EXPECT_EQ(first->findByFileId("a")->name(), "Alpha");
}

// Each broken form is said alike on the first and the second read, and a file
// mended afterwards loads.
TEST_F(KeptFileTest, BadPrefabInputIsNamedPreciselyEveryTime) {
  struct Case {
    const char* what;
    std::string prefab;
    std::string expected;  // after "<prefab path>: "
  };
  // The three cases fail at different depths: in the JSON text, in a field's value and in an
  // object's keys. In the first, column 27 is the closing brace right after the trailing comma.
  const std::vector<Case> cases = {
      {"not JSON", R"({"objects": [{"id": "box",}]})", "line 1, column 27: not valid JSON"},
      {"a bad field value",
       R"({"objects": [{"id": "box", "components": [{"type": "FieldProbe", "fields": {"count": "x"}}]}]})",
       "/objects/0/components/0/fields/count: "},
      {"an unknown key", R"({"objects": [{"id": "box", "colour": 1}]})", "/objects/0/colour: unknown key"},
  };
  const std::string scene = write("scenes/s.json", kOneBox);
  const std::string prefabPath = (dir / "prefabs" / "box.json").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a good load, so a valid template is already kept when the broken text
    // arrives. Answering from it would hide the error.
    writeBox(5);
    LoadReport r;
    auto good = load(scene, r);
    ASSERT_TRUE(r.ok()) << r.problems.front();
    write("prefabs/box.json", c.prefab);
    std::vector<std::vector<std::string>> said;
    // The second round reads the same broken file again. A failure remembered in a shorter form,
    // or a half-made template taken as good, would show up here.
    for (int round = 0; round < 2; ++round) {
      auto bad = load(scene, r);
      ASSERT_FALSE(r.ok());
      said.push_back(r.problems);
      // PrintToString escapes quotes and backslashes inside the strings, so an expected text
      // containing either would not be found in this form.
      const std::string all = ::testing::PrintToString(r.problems);
      EXPECT_NE(all.find(prefabPath + ": " + c.expected), std::string::npos) << all;
      EXPECT_NE(r.problems.front().find(scene + ": /objects/0/prefab"), std::string::npos) << all;
    }
    EXPECT_EQ(said[0], said[1]);
    // The count is 6 and not 5, which tells the mended file apart from the good template kept
    // before the break.
    writeBox(6);
    auto mended = load(scene, r);
    ASSERT_TRUE(r.ok()) << r.problems.front();
    EXPECT_EQ(countOf(*mended, "b"), 6);
  }
}

// The documents are compared by address: an unchanged file must give the very same one. The
// variable a is still held when c is read, so c cannot merely have taken over its address.
TEST_F(KeptFileTest, UnchangedFileGivesTheKeptDocumentAndAnEditANewOne) {
  const std::string path = write("scenes/d.json", R"({"objects": []})");
  std::vector<std::string> problems;
  auto a = readKeptJsonDoc(path, problems);
  auto b = readKeptJsonDoc(path, problems);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a, b);
  write("scenes/d.json", R"({"objects": [1]})");
  // The document from before the edit is passed in, and the call must still notice that the file
  // has changed.
  auto c = readKeptJsonDoc(path, problems, a);
  ASSERT_TRUE(c);
  EXPECT_NE(c, a);
  EXPECT_EQ(c->root().find("objects")->size(), 1u);
  fs::remove(path);
  // Even with the last document passed in, a removed file gives null and one problem. The count of
  // one also shows that the reads before it reported nothing.
  EXPECT_EQ(readKeptJsonDoc(path, problems, c), nullptr) << "a file gone is not answered from memory";
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], path + ": cannot be opened");
}

}  // namespace
}  // namespace haul::coretest

namespace haul::coretest {
namespace {

// A clone must be what a fresh load of its prefab gives: the same objects in
// the same places, the same components and field values, references inside
// pointing into the copy. Objects are compared by an outline that names a
// referenced object by its path below the root ("in:crate/lid") or, outside
// the hierarchy, by its name and whether it is a template.
class CloneOutline {
 public:
  // Only a reference is kept, so the root must outlive the outline. It also decides what counts as
  // inside, so each tree needs an outline made with its own root.
  explicit CloneOutline(const SceneObject& root) : root_(root) {}
  // Writes one object, its components and then its children in order, so a changed order counts as
  // a difference. File ids are not part of the text. Floats pass through std::to_string with six
  // decimals, so smaller differences in the transform go unseen.
  std::string of(const SceneObject& o) const {
    std::string s = o.name() + " tag=" + o.tag() + " layer=" + std::to_string(o.layer()) +
                    " active=" + std::to_string(o.activeSelf()) + " pos=" + vec(o.node().localPosition()) +
                    " rot=" + quat(o.node().localRotation()) + " scale=" + vec(o.node().localScale()) + "\n";
    for (const auto& c : o.components()) {
      s += "  " + c->type().name + (c->enabled() ? "" : " (disabled)") + "\n";
      for (const FieldDesc& f : c->type().fields) s += "    " + f.name + "=" + f.toJson(*c).dump() + "\n";
      // References are written a second time by where they lead. This is what catches a clone
      // whose field still points into the object it was copied from.
      if (const auto* probe = dynamic_cast<const FieldProbe*>(c.get())) {
        s += "    target->" + where(probe->target.get()) + "\n";
        s += "    probe->" + where(probe->probe.get() ? &probe->probe.get()->object() : nullptr) + "\n";
        for (const auto& item : probe->items) s += "    item->" + where(item.get()) + "\n";
      }
    }
    for (const Node* ch : o.node().children()) s += of(ch->object());
    return s;
  }

 private:
  static std::string vec(Vec3 v) { return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z); }
  static std::string quat(Quat q) {
    return std::to_string(q.x) + "," + std::to_string(q.y) + "," + std::to_string(q.z) + "," + std::to_string(q.w);
  }
  // Climbs from the object to its parents, putting each name in front. For the lid the path grows
  // from "/lid" to "/crate/lid"; there the root is met and the result is "in:/crate/lid". If the
  // climb ends without meeting the root, the object lies outside and only its name and kind of
  // scene are given.
  std::string where(const SceneObject* o) const {
    if (!o) return "none";
    std::string path;
    for (const SceneObject* at = o; at; at = at->node().parent() ? &at->node().parent()->object() : nullptr) {
      path = "/" + at->name() + path;
      if (at == &root_) return "in:" + path;
    }
    return "out:" + o->name() + (o->scene().isTemplateScene() ? "@templates" : "@scene");
  }
  const SceneObject& root_;
};

class CloneOfPrefabTest : public KeptFileTest {
 protected:
  // The crate covers the kinds of reference a clone must treat differently: to a child, to the
  // root itself, to another prefab, and null. It also has an inactive object, a disabled component
  // and a grandchild.
  void writeCrate() {
    write("prefabs/mark.json", R"({"objects": [{"id": "mark"}]})");
    write("prefabs/crate.json", R"({"objects": [
      {"id": "crate", "tag": "Cargo", "layer": 4, "rotation": [0, 30, 0], "scale": 2,
       "components": [{"type": "FieldProbe", "fields": {"count": 11, "speed": 0.5, "flag": true, "words": "w",
         "offset": [1, 0, 2], "tint": "#10203040", "mood": "Busy", "target": "lid", "probe": "lid",
         "items": ["handle", null, "prefab:mark", "crate"], "numbers": [3, 1]}}],
       "children": [
         {"id": "lid", "position": [0, 0.5, 0], "active": false,
          "components": [{"type": "TraceProbe", "enabled": false}, {"type": "FieldProbe", "fields": {"target": "crate"}}]},
         {"id": "handle", "position": [1, 0, 0], "components": [{"type": "QuietProbe"}],
          "children": [{"id": "grip", "tag": "Grip"}]}
       ]}]})");
  }
};

TEST_F(CloneOfPrefabTest, ACloneAndACloneOfItEqualAFreshLoadOfThePrefab) {
  writeCrate();
  std::vector<std::string> problems;
  SceneObject* kept = engine->assets().prefab("crate", problems);
  ASSERT_NE(kept, nullptr) << problems.front();
  // A fresh load of the same file, in a template scene of its own.
  Scene fresh(*engine, "fresh", -1, true);
  // Loads by path into a scene of its own, so the expected outline comes from a tree other than
  // the kept template.
  SceneObject* loaded = loadPrefabFile((dir / "prefabs" / "crate.json").string(), fresh, engine->assets(), problems);
  ASSERT_NE(loaded, nullptr) << problems.front();
  const std::string want = CloneOutline(*loaded).of(*loaded);

  Scene live(*engine, "live", 0);
  // The template's own position and rotation are passed in, because the outline contains them and
  // any other pose would count as a difference.
  SceneObject& clone = live.instantiate(*kept, kept->node().localPosition(), kept->node().localRotation());
  // The call above takes no scale, so the crate's scale of 2 is set separately.
  clone.node().setLocalScale(kept->node().localScale());
  EXPECT_EQ(CloneOutline(clone).of(clone), want);
  // Copies a live object instead of a template. Its references must move on to the second copy, or
  // they would read "out:" in the outline.
  SceneObject& again = live.instantiate(clone, clone.node().localPosition(), clone.node().localRotation());
  again.node().setLocalScale(clone.node().localScale());
  EXPECT_EQ(CloneOutline(again).of(again), want);
  // Equal outlines could both lack the references. These two checks make sure that the text has
  // one leading out to the mark template and one leading inside.
  EXPECT_NE(want.find("item->out:mark@templates"), std::string::npos) << want;
  EXPECT_NE(want.find("target->in:/crate/lid"), std::string::npos) << want;
}

// An instance with overrides, loaded three ways: the first time, again from
// what the process kept, and in another engine with nothing kept.
TEST_F(CloneOfPrefabTest, AnInstanceWithOverridesLoadsAlikeFromKeptFilesAndAfresh) {
  writeCrate();
  const std::string scene = write("scenes/s.json", R"({"objects": [
    {"id": "outside"},
    {"id": "c", "prefab": "crate", "position": [5, 0, 0], "overrides": {
      "": {"name": "Big crate", "tag": "Heavy"},
      "lid": {"active": true, "position": [0, 2, 0], "components": {"FieldProbe": {"count": 8, "target": "outside"}}},
      "grip": {"name": "Grip two"},
      "handle": {"components": {}}}}]})");
  std::vector<std::string> outlines;
  for (int round = 0; round < 3; ++round) {
    if (round == 2) {
      // Parsed documents are kept apart from any engine, so a new engine alone would still find
      // them. Both must go for the third round to start with nothing kept.
      forgetKeptJsonDocs();
      // The scene of the previous round was destroyed when that round ended, so nothing refers to
      // the old engine any more.
      engine = std::make_unique<Engine>(EngineConfig{"coretest", dir.string()}, store);
      engine->log().setQuiet(true);
    }
    LoadReport r;
    auto s = load(scene, r);
    ASSERT_TRUE(r.ok()) << r.problems.front();
    SceneObject* c = s->findByFileId("c");
    ASSERT_NE(c, nullptr);
    // The outline is plain text and stays valid after the scene and even the engine are gone.
    outlines.push_back(CloneOutline(*c).of(*c));
  }
  EXPECT_EQ(outlines[1], outlines[0]);
  EXPECT_EQ(outlines[2], outlines[0]);
  // The override under the empty key applies to the instance's root. Without these checks, three
  // loads that all ignored the overrides would still agree with each other.
  EXPECT_NE(outlines[0].find("Big crate tag=Heavy"), std::string::npos) << outlines[0];
  // The override aims the lid's target at an object of the scene, outside the instance, so it
  // reads "out:" where the prefab alone gives the crate.
  EXPECT_NE(outlines[0].find("target->out:outside@scene"), std::string::npos) << outlines[0];
  EXPECT_NE(outlines[0].find("count=8"), std::string::npos) << outlines[0];
  // Only the name of the grip is overridden, so its tag must still be the one from the prefab.
  EXPECT_NE(outlines[0].find("Grip two tag=Grip"), std::string::npos) << outlines[0];
}

}  // namespace
}  // namespace haul::coretest
