// Scene, prefab and game files made to break the loader: numbers that do not
// fit, nesting deep enough to exhaust the stack or memory, prefab cycles, and
// names and files the file system refuses. Each is one problem naming the
// file and its place; none aborts or hangs.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "../support/engine_fixture.h"
#include "platform/scenefile/asset_library.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/util/log.h"

namespace haul::coretest {
namespace {

namespace fs = std::filesystem;

// Writes scene, prefab and game files into a temporary folder and checks how the loader refuses
// them. The fixture points an engine at that folder, so a prefab name in a scene leads to a file
// the test has just written. A test passes the written path to a load or check call and compares
// the report, whose problems are strings made of file, place and reason. The number and nesting
// tests also load input within the limits, so a limit that became too strict would fail as well.
class HostileFileTest : public EngineTest {
 protected:
  HostileFileTest() {
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir = fs::temp_directory_path() / ("haul_hostile_" + std::to_string(::getpid()));
    // An earlier process with the same id may have left files here, and mkfifo and create_symlink
    // fail on names that exist.
    fs::remove_all(dir);
    for (const char* sub : {"scenes", "prefabs", "games"}) fs::create_directories(dir / sub);
    engine = std::make_unique<Engine>(EngineConfig{"coretest", dir.string()}, store);
    engine->log().setQuiet(true);
  }
  ~HostileFileTest() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller can load the path.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // The scene is gone when this returns. Callers get only the report, so no test here may look at
  // the loaded objects.
  LoadReport load(const std::string& path) {
    Scene s(*engine, "loaded", 0);
    s.setDeferWake(true);
    return loadSceneFile(path, s, engine->assets());
  }
  // One problem, and it starts with the file and its place.
  void expectOneProblem(const LoadReport& r, const std::string& path, const std::string& place,
                        const std::string& what) {
    // The message is built only when the count is wrong. A list that is not empty then has at
    // least two entries, so problems[1] exists and shows the first surplus one.
    ASSERT_EQ(r.problems.size(), 1u) << place << ": " << (r.problems.empty() ? "none" : r.problems[1]);
    // rfind with position 0 can match only at the start, which makes this a prefix test. A place
    // such as "/objects/" therefore also accepts any longer path below it.
    EXPECT_EQ(r.problems[0].rfind(path + ": " + place, 0), 0u) << r.problems[0];
    EXPECT_NE(r.problems[0].find(what), std::string::npos) << r.problems[0];
  }
  fs::path dir;
};

TEST_F(HostileFileTest, NumbersThatDoNotFitAreRefusedWithTheirPlace) {
  struct Case {
    const char* json;  // one object
    const char* place;
    const char* what;
  } cases[] = {
      {R"({"id": "a", "position": [1e400, 0, 0]})", "line 1, column 39", "beyond the range of a double"},
      {R"({"id": "a", "position": [1e300, 0, 0]})", "/objects/0/position/0", "out of range of a float"},
      {R"({"id": "a", "scale": -1e39})", "/objects/0/scale", "out of range of a float"},
      {R"({"id": "a", "layer": 4294967301})", "/objects/0/layer", "from 0 to 31"},
      {R"({"id": "a", "layer": 18446744073709551615})", "/objects/0/layer", "from 0 to 31"},
      {R"({"id": "a", "components": [{"type": "FieldProbe", "fields": {"count": 9223372036854775808}}]})",
       "/objects/0/components/0/fields/count", "integer out of range"},
      {R"({"id": "a", "components": [{"type": "FieldProbe", "fields": {"count": 2147483648}}]})",
       "/objects/0/components/0/fields/count", "integer out of range"},
      {R"({"id": "a", "components": [{"type": "FieldProbe", "fields": {"speed": 3.5e38}}]})",
       "/objects/0/components/0/fields/speed", "out of range of a float"},
      {R"({"id": "a", "components": [{"type": "FieldProbe", "fields": {"mood": 3}}]})",
       "/objects/0/components/0/fields/mood", "integer out of range (0 to 2)"},
      {R"({"id": "a", "components": [{"type": "FieldProbe", "fields": {"mood": -1}}]})",
       "/objects/0/components/0/fields/mood", "integer out of range"},
      {R"({"id": "a", "components": [{"type": "FieldProbe", "fields": {"offset": [0, 1e39, 0]}}]})",
       "/objects/0/components/0/fields/offset", "element 1: number out of range of a float"},
      {R"({"id": "a", "components": [{"type": "FieldProbe", "fields": {"tint": [1, 1, 1e39]}}]})",
       "/objects/0/components/0/fields/tint", "out of range of a float"},
      {R"({"id": "a", "components": [{"type": "FieldProbe", "fields": {"tint": "#-1ffff"}}]})",
       "/objects/0/components/0/fields/tint", "expected a colour"},
      {R"({"id": "a", "components": [{"type": "FieldProbe", "fields": {"numbers": [1, 99999999999]}}]})",
       "/objects/0/components/0/fields/numbers", "element 1: integer out of range"},
  };
  for (const Case& c : cases) {
    // Every case overwrites the same file, so each load has to read the present text and not a
    // document remembered from the case before.
    std::string path = write("scenes/n.json", std::string(R"({"objects": [)") + c.json + "]}");
    expectOneProblem(load(path), path, c.place, c.what);
  }
  // The limits themselves still load.
  std::string path = write("scenes/ok.json", R"({"objects": [{"id": "a", "layer": 31, "scale": 3.4e38,
      "components": [{"type": "FieldProbe", "fields": {"count": -2147483648, "mood": 2, "speed": -3.4e38}}]}]})");
  // The second load runs only if the expectation fails, to fetch the problem for the message.
  EXPECT_TRUE(load(path).ok()) << load(path).problems.front();
}

// A chain of `depth` objects: nested as children, or flat with parent ids.
std::string chain(int depth, bool nested) {
  std::string s = R"({"objects": [)";
  if (nested) {
    // The nested form opens all objects first and leaves each one unclosed inside the children
    // list of the one before.
    for (int i = 0; i < depth; ++i)
      s += (i ? R"(, "children": [{"id": "o)" : R"({"id": "o)") + std::to_string(i) + "\"";
    // The innermost object closes with a bare "}" and has no list to end, so only depth - 1 of the
    // closings carry a "]". For depth 2 the objects read {"id": "o0", "children": [{"id": "o1"}]}.
    for (int i = 0; i < depth; ++i) s += i + 1 < depth ? "}]" : "}";
  } else {
    // The flat form gives every object but the first a parent: o1 names o0, o2 names o1, and so
    // on. The JSON stays shallow however long the chain is, so only the object depth limit can
    // refuse it.
    for (int i = 0; i < depth; ++i)
      s += (i ? ", " : "") + std::string(R"({"id": "o)") + std::to_string(i) + "\"" +
           (i ? R"(, "parent": "o)" + std::to_string(i - 1) + "\"" : "") + "}";
  }
  return s + "]}";
}

// Two limits are at work: 32 levels of objects and 128 levels of JSON. In the text of 200000
// brackets the 129th opening bracket is the first one too many, hence column 129. The 33 nested
// children stay below the JSON limit, as each level adds one object and one list, and so reach the
// object limit instead.
TEST_F(HostileFileTest, DeepNestingIsOneProblemAndNeverExhaustsTheStack) {
  struct Case {
    const char* what;
    std::string json;
    std::string place;
    std::string says;
  } cases[] = {
      {"children 33 deep", chain(33, true), "/objects/0/children/0", "nest more than 32 levels"},
      {"a parent chain of 33", chain(33, false), "/objects/", "nest more than 32 levels"},
      // Parent ids listed backwards: the depth is known only once all are read.
      {"a parent chain of 40000", chain(40000, false), "/objects/", "nest more than 32 levels"},
      {"JSON nested 200000 deep", std::string(200000, '[') + std::string(200000, ']'), "line 1, column 129",
       "nested deeper than 128 levels"},
      {"JSON objects nested deep",
       std::string(R"({"objects": [{"id": "a", "components": [{"type": "FieldProbe", "fields": {"words": )") +
           std::string(5000, '[') + std::string(5000, ']') + "}}]}]}",
       "line 1, column", "nested deeper than 128 levels"},
  };
  for (const Case& c : cases) {
    std::string path = write("scenes/deep.json", c.json);
    expectOneProblem(load(path), path, c.place, c.says);
  }
  // Exactly 32 levels must load in both forms, which pins the limit from below as 33 pins it from
  // above.
  std::string path = write("scenes/deep.json", chain(32, true));
  EXPECT_TRUE(load(path).ok()) << "32 levels are allowed";
  path = write("scenes/deep.json", chain(32, false));
  EXPECT_TRUE(load(path).ok()) << "32 levels are allowed";
}

// An instance takes the place of its prefab's root and adds no level of its own. p0 has 10 levels,
// p1 has 20, p2 has 30 and p3 has 40, so p3 is the first to pass 32 by itself.
TEST_F(HostileFileTest, PrefabsDeepInsidePrefabsCountTowardsTheDepth) {
  // p0 is a chain of 10; p1 holds p0 under 10 more levels; p2 holds p1 so.
  write("prefabs/p0.json", chain(10, true));
  for (int k = 1; k <= 3; ++k) {
    std::string inner = R"({"id": "x", "prefab": "p)" + std::to_string(k - 1) + "\"}";
    std::string s = chain(10, true);
    // The searched text is 10 characters long and occurs once, since the chain ends at o9.
    // Replacing it hangs the inner instance below the deepest object. If chain() wrote its ids
    // differently, find would return npos and replace would throw.
    s.replace(s.find(R"("id": "o9")"), 10, R"("id": "o9", "children": [)" + inner + "]");
    write("prefabs/p" + std::to_string(k) + ".json", s);
  }
  std::string ok = write("scenes/ok.json", R"({"objects": [{"id": "i", "prefab": "p2"}]})");
  EXPECT_TRUE(load(ok).ok()) << "30 levels through two prefabs";
  std::string bad = write("scenes/bad.json", R"({"objects": [{"id": "i", "prefab": "p3"}]})");
  LoadReport r = load(bad);
  ASSERT_FALSE(r.ok());
  // The problem is placed at the instance in the scene, and the reason found inside the prefab
  // follows in the same string.
  EXPECT_EQ(r.problems[0].rfind(bad + ": /objects/0/prefab: bad prefab \"p3\"", 0), 0u) << r.problems[0];
  EXPECT_NE(r.problems[0].find("nest more than 32 levels"), std::string::npos) << r.problems[0];
  // Under a plain object the instance of p2 goes over too.
  std::string under = write("scenes/under.json", R"({"objects": [{"id": "a", "children": [{"id": "b",
      "children": [{"id": "c", "children": [{"id": "i", "prefab": "p2"}]}]}]}]})");
  // Here p2 is valid alone, but a, b and c add three levels to its 30, which makes 33. The place
  // is therefore the instance i itself, three children lists down.
  expectOneProblem(load(under), under, "/objects/0/children/0/children/0/children/0", "nest more than 32 levels");
}

// The scene has 50 instances of a, a has 50 of b, and b leads back to a. Reporting every way into
// the cycle could give 2500 problems; the test accepts one, placed at the first instance.
TEST_F(HostileFileTest, APrefabCycleIsReportedOncePerFileNotOncePerInstance) {
  std::string many;
  for (int i = 0; i < 50; ++i)
    many += (i ? ", " : "") + std::string(R"({"id": "b)") + std::to_string(i) + R"(", "prefab": "b"})";
  write("prefabs/a.json", R"({"objects": [{"id": "root", "children": [)" + many + "]}]}");
  write("prefabs/b.json", R"({"objects": [{"id": "root", "children": [{"id": "back", "prefab": "a"}]}]})");
  std::string scene;
  for (int i = 0; i < 50; ++i)
    scene += (i ? ", " : "") + std::string(R"({"id": "a)") + std::to_string(i) + R"(", "prefab": "a"})";
  std::string path = write("scenes/cycle.json", R"({"objects": [)" + scene + "]}");
  LoadReport r = load(path);
  ASSERT_EQ(r.problems.size(), 1u) << r.problems[1];
  EXPECT_EQ(r.problems[0].rfind(path + ": /objects/0/prefab: bad prefab \"a\"", 0), 0u) << r.problems[0];
  // The cycle closes on the second visit to a, so a.json is the file named as containing itself.
  EXPECT_NE(r.problems[0].find("a.json: /: the prefab contains itself"), std::string::npos) << r.problems[0];
}

// m0 makes 1000 objects: its root and 999 children. m1 makes 1 + 60 * 1000 = 60001, so it passes
// the limit of 50000 before the scene's second instance counts. That second instance must not add
// a problem of its own.
TEST_F(HostileFileTest, PrefabsThatMultiplyStopAtTheObjectLimit) {
  // A prefab of 1000 objects instanced 60 times by another, which a scene
  // instances again: each level multiplies, and the limit stops the growth.
  std::string leaf = R"({"objects": [{"id": "root", "children": [)";
  for (int i = 0; i < 999; ++i) leaf += (i ? ", " : "") + std::string(R"({"id": "c)") + std::to_string(i) + "\"}";
  write("prefabs/m0.json", leaf + "]}]}");
  std::string s = R"({"objects": [{"id": "root", "children": [)";
  for (int i = 0; i < 60; ++i)
    s += (i ? ", " : "") + std::string(R"({"id": "c)") + std::to_string(i) + R"(", "prefab": "m0"})";
  std::string m1 = write("prefabs/m1.json", s + "]}]}");
  std::string path =
      write("scenes/many.json", R"({"objects": [{"id": "top", "prefab": "m1"}, {"id": "again", "prefab": "m1"}]})");
  LoadReport r = load(path);
  ASSERT_EQ(r.problems.size(), 1u) << r.problems[1];
  // The prefix runs from the scene to the instance, then to m1's own path and a place inside it.
  // It ends before the child's number, so the test does not fix which of the 60 crosses the limit.
  EXPECT_EQ(r.problems[0].rfind(path + ": /objects/0/prefab: bad prefab \"m1\": " + m1 + ": /objects/0/children/", 0),
            0u)
      << r.problems[0];
  EXPECT_NE(r.problems[0].find("the file makes more than 50000 objects"), std::string::npos) << r.problems[0];
}

TEST_F(HostileFileTest, FilesAndNamesTheFileSystemRefuses) {
  // Opening a pipe for reading blocks until a writer appears, and there is none here. A loader
  // that opened it in the plain way would hang instead of failing.
  ASSERT_EQ(mkfifo((dir / "scenes/pipe.json").c_str(), 0600), 0);
  fs::create_directories(dir / "scenes/folder.json");
  // Each link names the other, so resolving either one never reaches a file. A link may be made
  // before its target exists.
  fs::create_symlink(dir / "scenes/loop2.json", dir / "scenes/loop1.json");
  fs::create_symlink(dir / "scenes/loop1.json", dir / "scenes/loop2.json");
  { std::ofstream huge(dir / "scenes/huge.json"); }
  // One byte more than 64 MiB, the smallest size that must be refused. The file has to exist
  // before it can be resized.
  fs::resize_file(dir / "scenes/huge.json", (size_t{64} << 20) + 1);  // sparse: no disk used
  std::string nul = std::string(R"({"game": "g", "scenes": ["a)") + "\\u0000" + R"(b"]})";
  struct Case {
    std::string path;
    std::string says;
  } cases[] = {
      {(dir / "scenes/pipe.json").string(), ": cannot be opened (it is a pipe, socket or device, not a regular file)"},
      {(dir / "scenes/folder.json").string(), ": cannot be opened (it is a folder, not a file)"},
      {(dir / "scenes/loop1.json").string(), ": cannot be opened (Too many levels of symbolic links)"},
      {(dir / "scenes/huge.json").string(), ": cannot be opened (it is larger than 64 MiB)"},
      {(dir / "scenes" / (std::string(300, 'x') + ".json")).string(), ": cannot be opened (File name too long)"},
      {write("games/nul.json", nul), ": /scenes/0: \"a\\x00b\" is not a scene name (the name holds a NUL byte)"},
      {write("games/long.json", R"({"game": "g", "scenes": [")" + std::string(250, 'y') + R"("]})"),
       "is not a scene name (the name is longer than 200 bytes)"},
      {write("scenes/nulprefab.json", R"({"objects": [{"id": "a", "prefab": "a\u0000b"}]})"),
       ": /objects/0/prefab: bad prefab \"a\\x00b\": "},
  };
  // Building the table has already written its files, so all of them exist before the first check.
  // Scene and game files go through the same call.
  for (const Case& c : cases) {
    LoadReport r = checkAssetFile(c.path, engine->assets());
    ASSERT_EQ(r.problems.size(), 1u) << c.path;
    EXPECT_NE(r.problems[0].find(c.says), std::string::npos) << r.problems[0];
  }
}

}  // namespace
}  // namespace haul::coretest
