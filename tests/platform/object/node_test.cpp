// Node world values: every world getter and setter agrees with a plain
// double-precision walk over the local placements, also right after a change
// anywhere on the chain (a kept world pose that went stale shows here).
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../support/engine_fixture.h"

namespace haul::coretest {
namespace {

// A 3x4 affine transform in doubles: rows of [r | t].
struct Affine {
  std::array<double, 12> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  std::array<double, 3> apply(std::array<double, 3> p) const {
    return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3], m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
            m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]};
  }
  Affine operator*(const Affine& o) const {
    Affine r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) {
        double s = j == 3 ? m[static_cast<size_t>(i * 4 + 3)] : 0.0;
        for (int k = 0; k < 3; ++k) s += m[static_cast<size_t>(i * 4 + k)] * o.m[static_cast<size_t>(k * 4 + j)];
        r.m[static_cast<size_t>(i * 4 + j)] = s;
      }
    return r;
  }
};

// translate * rotate * scale of one node's local values.
Affine localOf(const Node& n) {
  const Quat q = n.localRotation();
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                       2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                       2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
  const Vec3 s = n.localScale(), t = n.localPosition();
  const double sc[3] = {s.x, s.y, s.z}, tr[3] = {t.x, t.y, t.z};
  Affine a;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) a.m[static_cast<size_t>(i * 4 + k)] = r[i * 3 + k] * sc[k];
    a.m[static_cast<size_t>(i * 4 + 3)] = tr[i];
  }
  return a;
}

Affine worldOf(const Node& n) {
  return n.parent() ? worldOf(*n.parent()) * localOf(n) : localOf(n);
}

// Solves world = W * local for local (Cramer's rule on the 3x3 part).
std::array<double, 3> solve(const Affine& a, std::array<double, 3> world) {
  const auto& m = a.m;
  const double b[3] = {world[0] - m[3], world[1] - m[7], world[2] - m[11]};
  auto det = [](double a0, double a1, double a2, double b0, double b1, double b2, double c0, double c1, double c2) {
    return a0 * (b1 * c2 - b2 * c1) - a1 * (b0 * c2 - b2 * c0) + a2 * (b0 * c1 - b1 * c0);
  };
  const double d = det(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]);
  return {det(b[0], m[1], m[2], b[1], m[5], m[6], b[2], m[9], m[10]) / d,
          det(m[0], b[0], m[2], m[4], b[1], m[6], m[8], b[2], m[10]) / d,
          det(m[0], m[1], b[0], m[4], m[5], b[1], m[8], m[9], b[2]) / d};
}

void expectClose(Vec3 got, std::array<double, 3> want, const std::string& what) {
  const double tol = 2e-4 * std::max({1.0, std::fabs(want[0]), std::fabs(want[1]), std::fabs(want[2])});
  EXPECT_NEAR(got.x, want[0], tol) << what;
  EXPECT_NEAR(got.y, want[1], tol) << what;
  EXPECT_NEAR(got.z, want[2], tol) << what;
}

std::array<double, 3> d3(Vec3 v) {
  return {v.x, v.y, v.z};
}

// Every world value of `n` against the reference walk.
void expectWorldMatchesLocals(const Node& n, const std::string& what) {
  const Affine w = worldOf(n);
  expectClose(n.position(), w.apply({0, 0, 0}), what + ": position");
  const Vec3 probe{1.5f, -2.0f, 0.75f};
  expectClose(n.transformPoint(probe), w.apply(d3(probe)), what + ": transformPoint");
  expectClose(n.inverseTransformPoint(probe), solve(w, d3(probe)), what + ": inverseTransformPoint");
  // The rotation and lossy scale rebuild the matrix's columns when no scale
  // is skewed by a rotation below it (true of every chain used here).
  const Vec3 ax = n.rotation().rotate({n.lossyScale().x, 0, 0});
  expectClose(ax, {w.m[0], w.m[4], w.m[8]}, what + ": rotation and scale, x column");
  const Vec3 az = n.rotation().rotate({0, 0, n.lossyScale().z});
  expectClose(az, {w.m[2], w.m[6], w.m[10]}, what + ": rotation and scale, z column");
  const Mat4 m = n.worldMatrix();
  expectClose(m.transformPoint(probe), w.apply(d3(probe)), what + ": worldMatrix");
}

class NodeWorld : public EngineTest {
 public:
  // a (root) > b > c > d, and a second root e.
  SceneObject& a = object("a");
  SceneObject& b = object("b");
  SceneObject& c = object("c");
  SceneObject& d = object("d");
  SceneObject& e = object("e");
  NodeWorld() {
    b.node().setParent(&a.node(), false);
    c.node().setParent(&b.node(), false);
    d.node().setParent(&c.node(), false);
    a.node().setLocalPosition({10, 0, -4});
    a.node().setLocalRotation(Quat::euler(0, 30, 0));
    a.node().setLocalScale({2, 2, 2});
    b.node().setLocalPosition({1, 2, 3});
    b.node().setLocalRotation(Quat::euler(20, 0, 10));
    c.node().setLocalPosition({0, -1, 2});
    c.node().setLocalRotation(Quat::euler(0, -45, 0));
    c.node().setLocalScale({1.5f, 1.5f, 1.5f});
    d.node().setLocalPosition({0.5f, 0.25f, -1});
    e.node().setLocalPosition({-7, 3, 1});
    e.node().setLocalRotation(Quat::euler(0, 90, 0));
    e.node().setLocalScale({0.5f, 0.5f, 0.5f});
  }
  // For changes that make and destroy objects.
  SceneObject& make(const std::string& name) { return scene().createObject(name); }
  void destroyNow(SceneObject& o) {
    scene().destroy(o);
    frames(1);
  }
  // Reads every world value of every node (so every pose is kept).
  void readAll(const std::string& when) {
    for (SceneObject* o : {&a, &b, &c, &d, &e}) expectWorldMatchesLocals(o->node(), when + " " + o->name());
  }
};

// One change somewhere on the chain; run twice in a row, so each toggles or
// keeps going.
struct ChainChange {
  const char* name;
  void (*change)(NodeWorld&);
};

void rootMoved(NodeWorld& w) {
  w.a.node().setLocalPosition(w.a.node().localPosition() + Vec3{3, -1, 2});
}
void rootScaled(NodeWorld& w) {
  w.a.node().setLocalScale(w.a.node().localScale() * 1.25f);
}
void middleRotated(NodeWorld& w) {
  w.b.node().setLocalRotation(w.b.node().localRotation() * Quat::euler(0, 15, 5));
}
void middleTurnedByEulerAngles(NodeWorld& w) {
  w.b.node().setLocalEulerAngles(w.b.node().localEulerAngles() + Vec3{0, 0, 12});
}
void middleMovedInTheWorld(NodeWorld& w) {
  w.c.node().setPosition(w.c.node().position() + Vec3{0.5f, 0, -0.5f});
}
void middleTurnedInTheWorld(NodeWorld& w) {
  w.c.node().setRotation(Quat::euler(0, 10, 0) * w.c.node().rotation());
}
// Both world values at once, as path followers place their objects.
void middlePlacedInTheWorld(NodeWorld& w) {
  w.c.node().setWorldPose(w.c.node().position() + Vec3{0.5f, 0.25f, -0.5f},
                          Quat::euler(5, 10, 0) * w.c.node().rotation());
}
void rootPlacedInTheWorld(NodeWorld& w) {
  w.a.node().setWorldPose(w.a.node().position() + Vec3{-1, 0, 2}, Quat::euler(0, -20, 0) * w.a.node().rotation());
}
void leafMovedInTheWorld(NodeWorld& w) {
  w.d.node().setPosition(w.d.node().position() + Vec3{-1, 1, 0});
}
void middleReparentedKeepingLocals(NodeWorld& w) {
  w.c.node().setParent(w.c.node().parent() == &w.b.node() ? &w.e.node() : &w.a.node(), false);
}
void middleReparentedKeepingWorld(NodeWorld& w) {
  w.c.node().setParent(w.c.node().parent() == &w.b.node() ? &w.e.node() : &w.b.node(), true);
}
void chainMovedToTheRoot(NodeWorld& w) {
  w.b.node().setParent(w.b.node().parent() ? nullptr : &w.a.node(), false);
}
void rootPutUnderAnother(NodeWorld& w) {
  w.a.node().setParent(w.a.node().parent() ? nullptr : &w.e.node(), false);
}
// The old parent (when made here) goes away with its kept pose; the new one,
// likely given the same place in the pool, starts afresh.
void parentReplacedByANewNode(NodeWorld& w) {
  SceneObject* old = &w.c.node().parent()->object();
  w.c.node().setParent(&w.e.node(), false);
  if (old->name() == "fresh") w.destroyNow(*old);
  SceneObject& fresh = w.make("fresh");
  fresh.node().setLocalPosition({-2, 5, 9});
  fresh.node().setLocalRotation(Quat::euler(90, 0, 0));
  fresh.node().setLocalScale({3, 3, 3});
  w.c.node().setParent(&fresh.node(), false);
}

class NodeWorldAfter : public NodeWorld, public ::testing::WithParamInterface<ChainChange> {};

TEST_P(NodeWorldAfter, EveryWorldValueFollowsTheChange) {
  readAll("before");
  GetParam().change(*this);
  readAll("after");
  // The same change again, with nothing read in between.
  GetParam().change(*this);
  GetParam().change(*this);
  readAll("after two more");
}

INSTANTIATE_TEST_SUITE_P(Changes, NodeWorldAfter,
                         ::testing::Values(ChainChange{"RootMoved", rootMoved}, ChainChange{"RootScaled", rootScaled},
                                           ChainChange{"MiddleRotated", middleRotated},
                                           ChainChange{"MiddleTurnedByEulerAngles", middleTurnedByEulerAngles},
                                           ChainChange{"MiddleMovedInTheWorld", middleMovedInTheWorld},
                                           ChainChange{"MiddleTurnedInTheWorld", middleTurnedInTheWorld},
                                           ChainChange{"MiddlePlacedInTheWorld", middlePlacedInTheWorld},
                                           ChainChange{"RootPlacedInTheWorld", rootPlacedInTheWorld},
                                           ChainChange{"LeafMovedInTheWorld", leafMovedInTheWorld},
                                           ChainChange{"MiddleReparentedKeepingLocals", middleReparentedKeepingLocals},
                                           ChainChange{"MiddleReparentedKeepingWorld", middleReparentedKeepingWorld},
                                           ChainChange{"ChainMovedToTheRoot", chainMovedToTheRoot},
                                           ChainChange{"RootPutUnderAnother", rootPutUnderAnother},
                                           ChainChange{"ParentReplacedByANewNode", parentReplacedByANewNode}),
                         [](const auto& p) { return std::string(p.param.name); });

// A zero scale on one axis sends that axis to 0 in world-to-local points
// instead of dividing by zero.
TEST_F(NodeWorld, AZeroScaleMapsItsAxisToZeroOnTheWayBack) {
  readAll("warm");
  c.node().setLocalScale({1, 0, 1});
  expectClose(d.node().position(), worldOf(d.node()).apply({0, 0, 0}), "flat");
  const Vec3 local = c.node().inverseTransformPoint({3, 4, 5});
  EXPECT_EQ(local.y, 0.0f);
  EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.z));
  c.node().setLocalScale({1, 1, 1});
  readAll("restored");
}

// Placing a node with both world values at once leaves exactly the local values that setting
// the position and then the rotation leaves, at the root and under moving parents.
TEST_F(NodeWorld, APoseSetAtOnceIsThePositionThenTheRotation) {
  SceneObject& twin = make("twin");
  for (int i = 0; i < 12; ++i) {
    SceneObject& under = i % 3 == 0 ? e : (i % 3 == 1 ? c : a);
    twin.node().setParent(i % 4 == 3 ? nullptr : &under.node(), false);
    SceneObject& placed = make("placed");
    placed.node().setParent(twin.node().parent(), false);
    const Vec3 p{static_cast<float>(i) * 0.7f, -1.5f, 2.0f + static_cast<float>(i)};
    const Quat r = Quat::euler(static_cast<float>(i) * 11.0f, 40.0f - static_cast<float>(i) * 9.0f, 3.0f);
    twin.node().setPosition(p);
    twin.node().setRotation(r);
    placed.node().setWorldPose(p, r);
    EXPECT_EQ(placed.node().localPosition(), twin.node().localPosition()) << i;
    EXPECT_EQ(placed.node().localRotation(), twin.node().localRotation()) << i;
    expectWorldMatchesLocals(placed.node(), "placed " + std::to_string(i));
    b.node().setLocalRotation(b.node().localRotation() * Quat::euler(3, 7, 0));
    a.node().setLocalPosition(a.node().localPosition() + Vec3{0.5f, 0, 0});
  }
}

// A follower standing still writes the pose the node already holds: that keeps the node's stamp,
// so nothing kept from it is worked out again. Any other bits, a signed zero included, and the
// same world pose under a parent that moved, raise it.
TEST_F(NodeWorld, APoseSetAtOnceRaisesTheStampOnlyWhenTheStoredBitsChange) {
  struct Case {
    const char* name;
    bool underParent;
    Vec3 move;      // added to the first world position for the second write
    bool flipZero;  // the second write's x is -0 where the first was +0
    bool moveParent;
    bool raised;
    bool nudgeW = false;  // the second write's rotation differs in the last bit of w alone
  };
  const Case cases[] = {
      {"root, same pose", false, {}, false, false, false},
      {"root, moved", false, {0, 0.5f, 0}, false, false, true},
      {"root, moved along z only", false, {0, 0, 0.5f}, false, false, true},
      {"root, signed zero", false, {}, true, false, true},
      {"root, rotation's w only", false, {}, false, false, true, true},
      {"child, same pose", true, {}, false, false, false},
      {"child, moved", true, {1, 0, 0}, false, false, true},
      {"child, parent moved", true, {}, false, true, true},
  };
  for (const Case& k : cases) {
    SceneObject& placed = make(k.name);
    placed.node().setParent(k.underParent ? &c.node() : nullptr, false);
    const Vec3 p{0.0f, 1.0f, 2.0f};
    const Quat r = Quat::euler(0, 30, 0);
    placed.node().setWorldPose(p, r);
    const uint64_t before = placed.node().changeStamp();
    if (k.moveParent) a.node().setLocalPosition(a.node().localPosition() + Vec3{0, 0, 3});
    Vec3 again = p + k.move;
    if (k.flipZero) again.x = -0.0f;
    Quat turned = r;
    if (k.nudgeW) turned.w = std::nextafter(r.w, 2.0f);
    placed.node().setWorldPose(again, turned);
    EXPECT_EQ(placed.node().changeStamp() != before, k.raised) << k.name;
    expectWorldMatchesLocals(placed.node(), k.name);
  }
}

// The wide write of a root node's pose stores what setWorldPose stores and raises the stamp on
// the same writes: any of the seven values with other bits (a signed zero, another NaN), not the
// position's spare lane.
TEST_F(NodeWorld, ARootPoseWrittenInLanesActsAsOneWrittenByValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const PoseLanes p{0.0f, 1.0f, nan, 7.0f}, r{0.0f, 0.5f, -0.5f, 0.70710677f};
  struct Case {
    const char* name;
    int lane;  // 0-2 position, 3 the spare lane, 4-7 rotation; -1 none
    float value;
    bool raised;
  };
  const Case cases[] = {
      {"same bits, NaN too", -1, 0.0f, false},
      {"spare lane only", 3, -3.0f, false},
      {"x to -0", 0, -0.0f, true},
      {"y", 1, 1.5f, true},
      {"z, another NaN", 2, -nan, true},
      {"rotation x to -0", 4, -0.0f, true},
      {"rotation y", 5, 0.25f, true},
      {"rotation z", 6, 0.5f, true},
      {"rotation w", 7, 0.7f, true},
  };
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  for (const Case& k : cases) {
    SceneObject& wide = make(std::string("wide ") + k.name);
    SceneObject& byValue = make(std::string("by value ") + k.name);
    wide.node().setRootWorldPose(p, r);
    byValue.node().setWorldPose({p[0], p[1], p[2]}, {r[0], r[1], r[2], r[3]});
    PoseLanes p2 = p, r2 = r;
    if (k.lane >= 0 && k.lane < 4) p2[k.lane] = k.value;
    if (k.lane >= 4) r2[k.lane - 4] = k.value;
    const uint64_t wideBefore = wide.node().changeStamp(), byValueBefore = byValue.node().changeStamp();
    wide.node().setRootWorldPose(p2, r2);
    byValue.node().setWorldPose({p2[0], p2[1], p2[2]}, {r2[0], r2[1], r2[2], r2[3]});
    EXPECT_EQ(wide.node().changeStamp() != wideBefore, k.raised) << k.name;
    EXPECT_EQ(byValue.node().changeStamp() != byValueBefore, k.raised) << k.name;
    const Vec3 wp = wide.node().localPosition(), vp = byValue.node().localPosition();
    const Quat wr = wide.node().localRotation(), vr = byValue.node().localRotation();
    for (auto [w, v] :
         {std::pair{wp.x, vp.x}, {wp.y, vp.y}, {wp.z, vp.z}, {wr.x, vr.x}, {wr.y, vr.y}, {wr.z, vr.z}, {wr.w, vr.w}})
      EXPECT_EQ(bits(w), bits(v)) << k.name;
  }
}

// World moves of a child land where asked, frame after frame, while its
// parent moves between them (the parent's kept inverse must follow).
TEST_F(NodeWorld, WorldMovesOfAChildLandWhereAskedWhileItsParentMoves) {
  for (int i = 0; i < 20; ++i) {
    const Vec3 want{static_cast<float>(i), 1.0f - static_cast<float>(i) * 0.5f, 2.0f};
    d.node().setPosition(want);
    expectClose(d.node().position(), d3(want), "step " + std::to_string(i));
    expectWorldMatchesLocals(d.node(), "step " + std::to_string(i));
    b.node().setLocalPosition(b.node().localPosition() + Vec3{0.25f, 0, 0});
    if (i % 3 == 0) a.node().setLocalRotation(a.node().localRotation() * Quat::euler(0, 7, 0));
  }
}

// The inverse matrix is worked out on the first read that needs it and kept
// with the world pose. Once kept, any change on the chain must drop it: here
// it is kept (a child's world move, inverseTransformPoint), then a parent or
// an ancestor changes, then (with or without the world values read first, so
// that the pose is remade without its inverse) a read goes through it.
TEST_F(NodeWorld, ReadsThroughTheInverseFollowAChainThatChangedAfterItWasKept) {
  struct Change {
    const char* name;
    void (*change)(NodeWorld&);
  };
  const Change changes[] = {
      {"parent moved",
       [](NodeWorld& w) {
         w.c.node().setLocalPosition(w.c.node().localPosition() + Vec3{1, -2, 0.5f});
       }},
      {"parent turned",
       [](NodeWorld& w) { w.c.node().setLocalRotation(w.c.node().localRotation() * Quat::euler(10, 25, 0)); }},
      {"parent scaled", [](NodeWorld& w) { w.c.node().setLocalScale(w.c.node().localScale() * 1.5f); }},
      {"grandparent moved",
       [](NodeWorld& w) {
         w.b.node().setLocalPosition(w.b.node().localPosition() + Vec3{0, 3, -1});
       }},
      {"root turned",
       [](NodeWorld& w) { w.a.node().setLocalRotation(w.a.node().localRotation() * Quat::euler(0, 33, 0)); }},
      {"parent put under another root",
       [](NodeWorld& w) {
         w.c.node().setParent(w.c.node().parent() == &w.b.node() ? &w.e.node() : &w.b.node(), false);
       }},
  };
  struct Read {
    const char* name;
    void (*check)(NodeWorld&, const std::string&);
  };
  const Read reads[] = {
      {"child moved in the world",
       [](NodeWorld& w, const std::string& what) {
         const Vec3 want{2.0f, -1.0f, 4.5f};
         w.d.node().setPosition(want);
         expectClose(w.d.node().position(), d3(want), what);
       }},
      {"child placed in the world",
       [](NodeWorld& w, const std::string& what) {
         const Vec3 want{-3.0f, 0.5f, 1.0f};
         const Quat turn = Quat::euler(0, 70, 15);
         w.d.node().setWorldPose(want, turn);
         expectClose(w.d.node().position(), d3(want), what);
         expectClose(w.d.node().forward(), d3(turn.rotate(Vec3::forward())), what + ": forward");
       }},
      {"parent's inverseTransformPoint",
       [](NodeWorld& w, const std::string& what) {
         const Vec3 p{4.0f, 1.0f, -2.5f};
         expectClose(w.c.node().inverseTransformPoint(p), solve(worldOf(w.c.node()), d3(p)), what);
       }},
  };
  for (const Change& change : changes)
    for (const Read& read : reads)
      for (bool worldReadFirst : {false, true}) {
        const std::string what =
            std::string(change.name) + ", " + read.name + (worldReadFirst ? ", world values read first" : "");
        // Keep the inverses of the child's parent and of every node above it.
        d.node().setPosition(d.node().position() + Vec3{0.1f, 0, 0});
        (void)c.node().inverseTransformPoint({1, 1, 1});
        change.change(*this);
        if (worldReadFirst) {
          (void)d.node().position();
          (void)c.node().transformPoint({1, 1, 1});
        }
        read.check(*this, what);
      }
}

// Loops over many moved nodes (tweens, followers) fetch one cache line per
// node: every node, made one after another or among other allocations,
// starts on a 32-byte boundary, so its parent, stamp and position never
// straddle two lines.
TEST_F(NodeWorld, EveryNodeStartsOnA32ByteBoundary) {
  std::vector<std::string> spacers;
  for (int i = 0; i < 64; ++i) {
    spacers.emplace_back(static_cast<size_t>(17 + i), 'x');  // allocations of odd sizes in between
    const SceneObject& o = object("n" + std::to_string(i));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&o.node()) % 32, 0u) << i;
  }
}

}  // namespace
}  // namespace haul::coretest
