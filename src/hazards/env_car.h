// An ambient car: from its first frame it drives at 15 units per second
// along one world axis (its direction code) while the run is being prepared
// or played, and stands still in every other run state.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class PlayerController;

class EnvCar : public Component {
  HAUL_COMPONENT(EnvCar)
 public:
  Handle<PlayerController> player;  // found on the first frame
  int direction = 0;                // code 1..5; any other: stands still
  bool isAct = false;               // moving; set on the first frame, cleared by its Obstacle
  float speed = 15;                 // fixed, not authorable

  // The per-frame target offset of a direction code: 1 +X, 2 +Y, 3 +Z,
  // 4 -Z, 5 -X; zero for any other code.
  static Vec3 directionOffset(int code) {
    static constexpr Vec3 kOffsets[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {-1, 0, 0}};
    return code >= 1 && code <= 5 ? kOffsets[code] : Vec3::zero();
  }
  // Whether ambient traffic moves in the player's current run state
  // (Prepare or Playing; never without a player).
  static bool runAllowsTraffic(const PlayerController* player);
  // Moves `node` toward its position plus the code's offset by at most
  // speed * dt (world space).
  static void drive(Node& node, int code, float speed, float dt);
  // Load-time rule for a direction code field: 0 (stand still) to 5.
  static void checkDirection(CheckContext& ctx, const char* field, int code);

  void start() override;
  void update() override;
  // Spawned cars stand next to each other in the update list (dozens on the
  // busy levels): a run of them is driven in one call, with the frame time
  // read once.
  UpdateBatch updateBatch() const override;

 private:
  static void driveRun(const UpdateEntry* cars, std::size_t count);
};

}  // namespace haul
