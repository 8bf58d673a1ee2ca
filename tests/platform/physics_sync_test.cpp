// A step only re-places a shape when something its pose or geometry follows
// from changed; every such change must still reach Bullet: the node's own
// placement, a parent's or grandparent's, the shape's fields, a reparenting
// and the owning body's scale. Each case changes one of them so that the
// overlap of a trigger gate with a probe starts or ends (moves are longer
// than 5 units: teleports, which are not swept through the probe).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/physics_fixture.h"
#include "platform/tween/tween_service.h"

namespace haul::phystest {
namespace {

class ShapeSyncTest : public PhysicsFixture {
 public:
  // holder (root) > mid > gate, the gate a unit trigger box 4 ahead of mid;
  // a unit probe at the gate's place. With onBody the holder carries a
  // kinematic body (the gate is one of its trigger shapes) and the probe has
  // none; otherwise the probe is the kinematic body.
  void build(bool onBody, Vec3 probeAt) {
    holder = &make("holder", {0, 0, 0});
    mid = &make("mid", {0, 0, 0}, holder);
    gate = &make("gate", {0, 0, 4}, mid);
    gateBox = &box(*gate, {1, 1, 1}, true);
    far = &make("far", {0, 0, 50});
    probe = &make("probe", probeAt);
    box(*probe, {1, 1, 1});
    if (onBody)
      body(*holder, true, false);
    else
      body(*probe, true, false);
    probeLog = log(*probe);
  }
  bool saw(const char* kind, const char* name) const {
    const std::string l = line(frameNo(), kind, name);
    for (const std::string& x : *probeLog)
      if (x == l) return true;
    return false;
  }
  SceneObject *holder = nullptr, *mid = nullptr, *gate = nullptr, *far = nullptr, *probe = nullptr;
  BoxShape* gateBox = nullptr;
  std::shared_ptr<Lines> probeLog;
};

TEST_F(ShapeSyncTest, EveryChangeAShapeFollowsReachesTheStep) {
  struct Case {
    const char* what;
    bool startsInside;  // else the probe starts 1.5 beside the gate and the change brings them together
    std::function<void(ShapeSyncTest&)> change;
    std::function<void(ShapeSyncTest&)> prepare = [](ShapeSyncTest&) {};  // before the first step
  };
  const Case cases[] = {
      {"gate moved", true,
       [](ShapeSyncTest& t) {
         t.gate->node().setLocalPosition({0, 0, 20});
       }},
      {"parent moved", true,
       [](ShapeSyncTest& t) {
         t.mid->node().setLocalPosition({8, 0, 0});
       }},
      {"grandparent moved", true,
       [](ShapeSyncTest& t) {
         t.holder->node().setLocalPosition({0, 8, 0});
       }},
      {"parent turned", true,
       [](ShapeSyncTest& t) { t.mid->node().setLocalRotation(Quat::axisAngle(Vec3::up(), 90)); }},
      {"gate turned", false, [](ShapeSyncTest& t) { t.gate->node().setLocalRotation(Quat::axisAngle(Vec3::up(), 90)); },
       [](ShapeSyncTest& t) {
         t.gateBox->size = {1, 1, 4};
       }},
      {"parent scaled", true,
       [](ShapeSyncTest& t) {
         t.mid->node().setLocalScale({3, 3, 3});
       }},
      {"gate scaled", false,
       [](ShapeSyncTest& t) {
         t.gate->node().setLocalScale({5, 1, 1});
       }},
      {"centre moved", true,
       [](ShapeSyncTest& t) {
         t.gateBox->centre = {0, 0, 10};
       }},
      {"size grown", false,
       [](ShapeSyncTest& t) {
         t.gateBox->size = {5, 1, 1};
       }},
      {"made solid", true, [](ShapeSyncTest& t) { t.gateBox->isTrigger = false; }},
      {"gate reparented", true, [](ShapeSyncTest& t) { t.gate->node().setParent(&t.far->node(), false); }},
      {"parent reparented", true, [](ShapeSyncTest& t) { t.mid->node().setParent(&t.far->node(), false); }},
  };
  for (bool onBody : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (onBody ? ", gate on a body" : ", probe is the body"));
      resetScene();
      build(onBody, c.startsInside ? Vec3{0, 0, 4} : Vec3{1.5f, 0, 4});
      c.prepare(*this);
      frames(3);
      ASSERT_EQ(saw("stay", "gate"), c.startsInside);
      c.change(*this);
      frames(1);
      if (c.startsInside)
        EXPECT_TRUE(saw("exit", "gate"));
      else
        EXPECT_TRUE(saw("enter", "gate"));
    }
}

TEST_F(ShapeSyncTest, EachAxisOfABoxsCentreAndSizeReachesTheStep) {
  // A unit gate that has stood still, a unit probe 1.5 beside it along one
  // axis; moving the gate's centre or stretching it along that axis alone
  // brings them together. The gate is at the root, under a node, or one of
  // a kinematic body's trigger shapes.
  enum class Where { Root, Nested, OnBody };
  for (Where where : {Where::Root, Where::Nested, Where::OnBody})
    for (int axis = 0; axis < 3; ++axis)
      for (bool bySize : {false, true}) {
        SCOPED_TRACE(std::string(where == Where::Root     ? "root"
                                 : where == Where::Nested ? "nested"
                                                          : "on a body") +
                     (bySize ? " size " : " centre ") + std::to_string(axis));
        resetScene();
        SceneObject& h = make("holder", {0, 0, 0});
        SceneObject& g = make("gate", {0, 0, 4}, where == Where::Root ? nullptr : &h);
        BoxShape& b = box(g, {1, 1, 1}, true);
        Vec3 at{0, 0, 4};
        (axis == 0 ? at.x : axis == 1 ? at.y : at.z) += 1.5f;
        probe = &make("probe", at);
        box(*probe, {1, 1, 1});
        body(where == Where::OnBody ? h : *probe, true, false);
        probeLog = log(*probe);
        frames(5);
        ASSERT_FALSE(saw("stay", "gate"));
        if (bySize) {
          Vec3 size = b.size;
          (axis == 0 ? size.x : axis == 1 ? size.y : size.z) = 4;
          b.size = size;
        } else {
          Vec3 centre = b.centre;
          (axis == 0 ? centre.x : axis == 1 ? centre.y : centre.z) = 1.5f;
          b.centre = centre;
        }
        frames(1);
        EXPECT_TRUE(saw("enter", "gate"));
      }
}

TEST_F(ShapeSyncTest, EveryChangeOfAStillRootShapeReachesTheStep) {
  // A body-less gate at the scene root that has stood still for a while (the
  // road triggers of a level), a kinematic probe at its place or beside it.
  struct Case {
    const char* what;
    bool startsInside;
    std::function<void(SceneObject&, BoxShape&, SceneObject&)> change;
  };
  const Case cases[] = {
      {"moved", true,
       [](SceneObject& g, BoxShape&, SceneObject&) {
         g.node().setLocalPosition({0, 0, 30});
       }},
      {"turned", false,
       [](SceneObject& g, BoxShape&, SceneObject&) { g.node().setLocalRotation(Quat::axisAngle(Vec3::up(), 90)); }},
      {"scaled", false,
       [](SceneObject& g, BoxShape&, SceneObject&) {
         g.node().setLocalScale({5, 1, 1});
       }},
      {"centre moved", true,
       [](SceneObject&, BoxShape& b, SceneObject&) {
         b.centre = {0, 0, 10};
       }},
      {"size grown", false,
       [](SceneObject&, BoxShape& b, SceneObject&) {
         b.size = {5, 1, 4};
       }},
      {"made solid", true, [](SceneObject&, BoxShape& b, SceneObject&) { b.isTrigger = false; }},
      {"put under a node", true,
       [](SceneObject& g, BoxShape&, SceneObject& f) { g.node().setParent(&f.node(), false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetScene();
    SceneObject& g = make("gate", {0, 0, 4});
    BoxShape& b = box(g, {1, 1, 4}, true);
    SceneObject& f = make("far", {0, 0, 50});
    probe = &make("probe", c.startsInside ? Vec3{0, 0, 4} : Vec3{1.5f, 0, 4});
    box(*probe, {1, 1, 1});
    body(*probe, true, false);
    probeLog = log(*probe);
    frames(5);
    ASSERT_EQ(saw("stay", "gate"), c.startsInside);
    c.change(g, b, f);
    frames(1);
    if (c.startsInside)
      EXPECT_TRUE(saw("exit", "gate"));
    else
      EXPECT_TRUE(saw("enter", "gate"));
  }
}

TEST_F(ShapeSyncTest, EveryWayOfMovingANodeReachesTheStep) {
  // Tweens write some moves in place, and a node may be set to where it
  // already is (a change that changes nothing) before it really moves. The
  // gate starts around the probe; each way moves it (or its parent) out
  // within five frames, while a tween is still running.
  struct Case {
    const char* what;
    bool nested;  // the gate sits under a holder node (which is moved) instead of at the root
    std::function<void(ShapeSyncTest&, SceneObject& moved)> change;
  };
  const Case cases[] = {
      {"a root gate tweened along one axis", false,
       [](ShapeSyncTest& t, SceneObject& m) { t.engine_.tweens().moveAxis(m, 0, 100, 1.0f); }},
      {"a root gate tweened", false,
       [](ShapeSyncTest& t, SceneObject& m) {
         t.engine_.tweens().move(m, {100, 0, 4}, 1.0f);
       }},
      {"the gate's holder tweened along one axis", true,
       [](ShapeSyncTest& t, SceneObject& m) { t.engine_.tweens().moveAxis(m, 1, 100, 1.0f); }},
      {"the gate's holder tweened locally", true,
       [](ShapeSyncTest& t, SceneObject& m) {
         t.engine_.tweens().localMove(m, {0, 100, 0}, 1.0f);
       }},
      {"set where it was, then moved", false,
       [](ShapeSyncTest& t, SceneObject& m) {
         m.node().setPosition(m.node().position());
         t.frames(2);
         m.node().setPosition({0, 30, 4});
       }},
      {"the holder set where it was, then moved", true,
       [](ShapeSyncTest& t, SceneObject& m) {
         m.node().setLocalPosition(m.node().localPosition());
         t.frames(2);
         m.node().setLocalPosition({0, 30, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetScene();
    SceneObject& h = make("holder", {0, 0, 0});
    SceneObject& g = make("gate", {0, 0, 4}, c.nested ? &h : nullptr);
    box(g, {1, 1, 1}, true);
    probe = &make("probe", {0, 0, 4});
    box(*probe, {1, 1, 1});
    body(*probe, true, false);
    probeLog = log(*probe);
    frames(5);
    ASSERT_TRUE(saw("stay", "gate"));
    const uint64_t from = frameNo();
    c.change(*this, c.nested ? h : g);
    bool exited = false;
    for (int i = 0; i < 5 && !exited; ++i) {
      frames(1);
      exited = saw("exit", "gate");
    }
    EXPECT_TRUE(exited) << "no exit within five frames of frame " << from;
  }
}

TEST_F(ShapeSyncTest, AShapeFollowsItsBodysScale) {
  // The gate sits 4 ahead of the holder's body; scaling the body by 3 puts it
  // at 12, where a second probe waits.
  build(true, {0, 0, 4});
  SceneObject& ahead = make("ahead", {0, 0, 12});
  box(ahead, {1, 1, 1});
  auto aheadLog = log(ahead);
  frames(3);
  ASSERT_TRUE(saw("stay", "gate"));
  holder->node().setLocalScale({3, 3, 3});
  frames(1);
  EXPECT_TRUE(saw("exit", "gate"));
  EXPECT_EQ(aheadLog->back(), line(frameNo(), "enter", "gate"));
}

}  // namespace
}  // namespace haul::phystest
