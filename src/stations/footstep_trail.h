// Footprints and footstep smoke behind the walker. Every frame it measures
// how far the walker went over the ground; each `stride` of walking it drops
// a footprint (left and right foot in turn) that stays where it was placed,
// and it keeps `speedGauge` — a path follower on the walker that follows no
// road — at the walker's ground speed, so the follower-driven footstep smoke
// switches between its walking and standing settings.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class PathFollower;

class FootstepTrail : public Component {
  HAUL_COMPONENT(FootstepTrail)
 public:
  Handle<SceneObject> footprint;    // template cloned at each step
  float stride = 0.7f;              // metres walked between two prints
  float footSpacing = 0.15f;        // sideways offset of a foot from the walker's centre
  float printHeight = 0.02f;        // world height of a print (just above the ground)
  Handle<PathFollower> speedGauge;  // gets the ground speed in m/s every frame
  float groundSpeed = 0;            // the last frame's ground speed, m/s
  int printsPlaced = 0;

  void start() override;
  void update() override;

 private:
  Vec3 last_;
  float walked_ = 0;  // metres since the last print
};

}  // namespace haul
