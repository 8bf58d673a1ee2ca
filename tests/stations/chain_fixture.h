// A small supply-chain scene built in code on the real item, popup and smoke
// prefabs: the managers, and helpers that make carriers, customers, order
// points, drop points and stations, and move them into each other's triggers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "core/keys.h"
#include "core/money_popup.h"
#include "core/path_follower.h"
#include "core/score_manager.h"
#include "effects/color_lerp.h"
#include "effects/smoke_puff.h"
#include "game/register_game.h"
#include "platform/animation/animator.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/scenefile/asset_library.h"
#include "platform/store/store.h"
#include "platform/tween/tween_service.h"
#include "platform/util/log.h"
#include "stations/car_type.h"
#include "stations/collector_income.h"
#include "stations/customer.h"
#include "stations/order_point.h"
#include "support/game_fixture.h"

namespace haul::testing {

// Each test gets its own store, engine and scene, built in the constructor and so ready before the
// test body starts. Tests move objects with setPosition and then run frames, because triggers are
// reported by the physics step inside a frame and not by the move itself.
class ChainScene : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60;
  static constexpr int kCarrierLayer = 8, kCustomerLayer = 9;

  ChainScene() {
    registerGameComponents();
    EngineConfig c;
    c.game = "idle";
    c.assetsDir = assetsDir();
    engine = std::make_unique<Engine>(c, store);
    engine->log().setQuiet(true);
    engine->setBuildDrawData(false);
    engine->setActiveScene(std::make_unique<Scene>(*engine, "chain", 1));
    // Stored before the managers are added, so that whichever of them reads the level finds 1.
    store.setInt(keys::Level, 1);
    Scene& s = scene();
    s.createObject("score").addComponent<ScoreManager>();
    gm = &s.createObject("game").addComponent<GameManager>();
    // Entries line up by index, so the push order counts: index 1 holds item_2, the goal at (-10,
    // 1, 20) and, from the loop below, the popup for 30.
    for (int k = 1; k <= 3; ++k) {
      gm->Orders.push_back(prefab("item_" + std::to_string(k)));
      SceneObject& goal = s.createObject("goal" + std::to_string(k));
      goal.node().setPosition({-10, 1, 10.0f * static_cast<float>(k)});
      gm->GoalPoints.push_back(&goal);
    }
    for (int v : {10, 30, 90}) gm->MoneyValues.push_back(prefab("money_popup_" + std::to_string(v)));
    gm->hitSmoke = prefab("hit_smoke");
  }

  // Uses EXPECT because googletest's ASSERT cannot be used in a function that returns a value. A
  // failure is recorded with the first problem, and the null pointer is still returned.
  SceneObject* prefab(const std::string& name) {
    std::vector<std::string> problems;
    SceneObject* p = engine->assets().prefab(name, problems);
    EXPECT_NE(p, nullptr) << name << ": " << (problems.empty() ? "" : problems[0]);
    return p;
  }
  Scene& scene() { return *engine->activeScene(); }
  void frame(float dt = kDt) { engine->frame(dt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void run(double seconds, float dt = kDt) {
    // The 1e-9 keeps rounding in the summed steps from costing an extra frame. At 1/60 s a step,
    // run(0.9) takes 54 frames; a span that is no whole number of steps runs over by less than
    // one.
    double end = engine->time() + seconds;
    while (engine->time() + 1e-9 < end) frame(dt);
  }
  int money() { return store.getInt(keys::Money); }

  // A body-less trigger box at `at`.
  SceneObject& trigger(const std::string& name, const char* tag, Vec3 at, Vec3 size = {4, 3, 2}) {
    // A null tag leaves the object untagged. The default box reaches 1 unit each way along z and a
    // carrier's box 1.5, so they overlap once their centres are less than 2.5 apart in z; a
    // carrier parked 10 away is clear.
    SceneObject& o = scene().createObject(name);
    if (tag) o.setTag(tag);
    o.node().setPosition(at);
    BoxShape& b = o.addComponent<BoxShape>();
    b.size = size;
    b.isTrigger = true;
    return o;
  }
  OrderPoint& orderPoint(int type, Vec3 at) {
    SceneObject& o = trigger("orderPoint" + std::to_string(type), tags::OrderPoint, at);
    OrderPoint& p = o.addComponent<OrderPoint>();
    p.orderPointType = type;
    return p;
  }
  SceneObject& dropPoint(Vec3 at) { return trigger("dropPoint", tags::SPoint, at); }

  // A carrier of `tier` tagged by its tier, parked at `at`: kinematic box
  // 1.6 x 1.4 x 3 on the carrier layer, hold point and probe 2 ahead.
  CarType& carrier(int tier, Vec3 at, const std::string& tag = "") {
    SceneObject& o = scene().createObject("car" + std::to_string(tier));
    // Without an explicit tag, `tier` indexes the tag table from 1, so 0 would wrap to a huge
    // index.
    o.setTag(tag.empty() ? tags::CarTier[static_cast<size_t>(tier - 1)] : tag);
    o.setLayer(kCarrierLayer);
    o.node().setPosition(at);
    o.addComponent<PathFollower>().setSpeed(3);
    o.addComponent<Animator>();
    o.addComponent<PhysicsBody>().setKinematic(true);
    o.getComponent<PhysicsBody>()->setUseGravity(false);
    o.addComponent<BoxShape>().size = {1.6f, 1.4f, 3};
    SceneObject& hold = scene().createObject("hold");
    hold.node().setParent(&o.node(), false);
    hold.node().setLocalPosition({0, 1.5f, 0});
    hold.addComponent<Animator>();
    SceneObject& probe = scene().createObject("probe");
    probe.node().setParent(&o.node(), false);
    // The carrier's own box ends 1.5 ahead of its centre, so the probe sits half a unit beyond its
    // front.
    probe.node().setLocalPosition({0, 0.7f, 2});
    // Added after the components and children it works with, and its fields are filled in before a
    // frame can run.
    CarType& c = o.addComponent<CarType>();
    c.carType = tier;
    c.holdPoint = &hold;
    c.pointCheck = &probe;
    // A bit mask, not a layer number: 1 << 8 is 256, so objects on the customer layer 9 do not
    // match.
    c.whatIsEmployee = 1 << kCarrierLayer;
    return c;
  }
  // Puts an item (a clone of item_k) on a carrier's hold point.
  SceneObject& load(CarType& c, int k = 1) {
    // Parented without keeping its world position, so the item sits on the hold point. Handing it
    // over destroys it, so tests that look at it later keep a Handle and not this reference.
    SceneObject& item = scene().instantiate(*prefab("item_" + std::to_string(k)), {}, Quat{});
    item.node().setParent(&c.holdPoint->node(), false);
    return item;
  }

  // Objects alive now that carry a component of type T.
  template <class T>
  int countOf() {
    return static_cast<int>(scene().findObjectsOfType<T>().size());
  }

  // Declared before the engine, which is built on it, so it is constructed first and destroyed
  // last.
  Store store;
  std::unique_ptr<Engine> engine;
  GameManager* gm = nullptr;
};

}  // namespace haul::testing
