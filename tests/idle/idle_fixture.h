// An idle map loaded headless on the real scene files with a prepared store,
// and helpers to count the cars on the road.
#pragma once

#include <array>
#include <map>
#include <string>

#include "core/keys.h"
#include "idle/car_manager.h"
#include "idle/car_manager2.h"
#include "idle/car_tier.h"
#include "support/game_fixture.h"

namespace haul::testing {

// Build indices of the idle game.
inline constexpr int kMap1 = 1, kMap2 = 2, kMap3 = 3;

inline void copyStore(const Store& from, Store& to) {
  for (auto& [k, v] : from.all()) {
    if (v.kind == StoreValue::Kind::Int)
      to.setInt(k, v.i);
    else
      to.setFloat(k, v.f);
  }
}

class IdleMap {
 public:
  // `keys` are written to the store before the map loads (the player's save).
  explicit IdleMap(int map, const std::map<std::string, int>& keys = {}) {
    for (auto& [k, v] : keys) g.store().setInt(k, v);
    if (!g.store().hasKey(keys::Level)) g.store().setInt(keys::Level, map);
    g.load(map);
  }
  std::array<int, 5> cars() {
    std::array<int, 5> k{};
    for (int t = 1; t <= 5; ++t) k[static_cast<size_t>(t - 1)] = g.scene().countWithTag(carTag(t));
    return k;
  }
  int carsOfTier(int t) { return g.scene().countWithTag(carTag(t)); }
  RoadManager* manager() {
    if (auto* m = g.scene().findObjectOfType<CarManager>()) return m;
    return g.scene().findObjectOfType<CarManager2>();
  }
  CarManager* cm() { return g.scene().findObjectOfType<CarManager>(); }
  CarManager2* cm2() { return g.scene().findObjectOfType<CarManager2>(); }
  int key(const char* k) { return g.store().getInt(k); }
  // Runs until no car is left to restore (at most `seconds`).
  void runFor(double seconds) { g.runUntil(g.engine->time() + seconds); }

  GameFixture g{"idle"};
};

}  // namespace haul::testing
