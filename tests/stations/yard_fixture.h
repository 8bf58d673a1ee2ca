// The stations yard (tests/data/stations_yard.json, written by the asset
// generator) running headless on the real prefabs: a loop road with a station
// of each type, an order point of each tier with its customers, a drop point,
// carriers of tiers 1..3 and the employee manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/keys.h"
#include "game/register_game.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/scenefile/asset_library.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/store/store.h"
#include "platform/util/log.h"
#include "support/game_fixture.h"

namespace haul::testing {

inline std::string yardPath() {
  return std::string(HAUL_SOURCE_DIR) + "/tests/data/stations_yard.json";
}

class YardTest : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60;

  YardTest() {
    registerGameComponents();
    EngineConfig c;
    c.game = "idle";
    c.assetsDir = assetsDir();
    engine = std::make_unique<Engine>(c, store);
    engine->log().setQuiet(true);
    engine->setBuildDrawData(false);
  }

  // The store as the road manager's first run leaves it, on level `level`.
  void firstRunKeys(int level = 1) {
    store.setInt(keys::Level, level);
    store.setFloat(keys::Checkout[0], 0.5f);
    store.setFloat(keys::Checkout[1], 5);
    store.setFloat(keys::Checkout[2], 5);
    for (const char* k : keys::CustomerCapacity) store.setInt(k, 1);
    store.setInt(keys::FirstTime, 1);
  }

  void loadYard() {
    auto s = std::make_unique<Scene>(*engine, "stations_yard", 1);
    s->setDeferWake(true);
    LoadReport r = loadSceneFile(yardPath(), *s, engine->assets());
    ASSERT_TRUE(r.ok()) << r.problems.front();
    Scene* raw = s.get();
    engine->setActiveScene(std::move(s));
    raw->wakeAll();
  }

  Scene& scene() { return *engine->activeScene(); }
  void frame(float dt = kDt) { engine->frame(dt); }
  // Runs for `seconds` of game time.
  void run(double seconds, float dt = kDt) {
    double end = engine->time() + seconds;
    while (engine->time() + 1e-9 < end) frame(dt);
  }
  // Runs until `done` holds or `limit` seconds have passed; true when it held.
  template <class F>
  bool runUntil(F done, double limit, float dt = kDt) {
    double end = engine->time() + limit;
    while (engine->time() < end) {
      if (done()) return true;
      frame(dt);
    }
    return done();
  }
  SceneObject* find(const std::string& id) { return scene().findByFileId(id); }
  template <class T>
  T* get(const std::string& id) {
    SceneObject* o = find(id);
    return o ? o->getComponent<T>() : nullptr;
  }
  int money() { return store.getInt(keys::Money); }

  Store store;
  std::unique_ptr<Engine> engine;
};

}  // namespace haul::testing
