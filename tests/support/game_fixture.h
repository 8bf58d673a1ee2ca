// A game running headless on the real assets, for scenario tests: an
// in-memory store (or a file), the engine with the game's build list, and
// helpers to run frames and tap like a player.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/register_game.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/ui/ui_system.h"
#include "platform/util/log.h"
#include "support/run_for.h"

namespace haul::testing {

inline std::string assetsDir() {
  return std::string(HAUL_SOURCE_DIR) + "/assets";
}

class GameFixture {
  Store own_;  // first, so that it outlives the engine

 public:
  explicit GameFixture(const std::string& game = "delivery", Store* external = nullptr) {
    registerGameComponents();
    store_ = external ? external : &own_;
    EngineConfig c;
    c.game = game;
    c.assetsDir = assetsDir();
    engine = std::make_unique<Engine>(c, *store_);
    engine->log().setQuiet(true);
    engine->setBuildDrawData(false);
    engine->log().sink = [this](Log::Level, const std::string& line) { logLines.push_back(line); };
    engine->loadApplicationModules();
    std::vector<std::string> problems;
    EXPECT_TRUE(engine->scenes().loadGame(game, problems)) << (problems.empty() ? "" : problems[0]);
  }

  Store& store() { return *store_; }
  Scene& scene() { return *engine->activeScene(); }

  void load(int index) {
    std::vector<std::string> problems;
    ASSERT_TRUE(engine->scenes().loadNow(index, problems)) << (problems.empty() ? "" : problems[0]);
  }
  void frame(float dt = 1.0f / 60) { engine->frame(dt); }
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  // Runs frames until the game clock reaches t (at 60 frames per second).
  void runUntil(double t) { testing::runUntil(*engine, t); }
  void tap(float x, float y) {
    Input& in = engine->input();
    in.setPointerPosition({x, y});
    in.setPointerDown(true);
    frame();
    in.setPointerDown(false);
    frame();
  }
  // A tap at the centre of the interface element with this id or name.
  void press(const std::string& element) {
    Vec2 c;
    ASSERT_TRUE(engine->ui().elementCentre(element, c)) << "no element " << element;
    tap(c.x, c.y);
  }
  SceneObject* find(const std::string& id) {
    SceneObject* o = scene().findByFileId(id);
    return o ? o : scene().findByName(id);
  }
  template <class T>
  T* get(const std::string& id) {
    SceneObject* o = find(id);
    return o ? o->getComponent<T>() : nullptr;
  }
  bool logged(const std::string& line) const {
    for (auto& l : logLines)
      if (l == line) return true;
    return false;
  }

  std::unique_ptr<Engine> engine;
  std::vector<std::string> logLines;

 private:
  Store* store_;
};

}  // namespace haul::testing
