// Moves its object along a road path at `speed`, once per frame, placing
// and turning it by the path. PathFollower2 is the same without `Trail`;
// FollowBox keeps a PathFollower2 at the speed of a leading PathFollower.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "platform/object/component_type.h"
#include "platform/path/road_path.h"

namespace haul {

template <class Self>
class PathFollowerBase : public Component {
 public:
  Handle<RoadPath> roadPath;
  EndOfPathInstruction endOfPathInstruction = EndOfPathInstruction::Loop;

  // Travel speed in units per second; its owners (throttle, road managers, carriers, customers,
  // the look-ahead box) write it.
  float speed() const { return speed_; }
  void setSpeed(float s) { speed_ = s; }
  // Distance along the road so far; it keeps growing past the end whatever the end-of-path mode.
  float distanceTravelled() const { return distanceTravelled_; }
  void setDistanceTravelled(float d) { distanceTravelled_ = d; }

  void start() override {
    if (RoadPath* p = roadPath.get()) {
      subscribed_ = roadPath;
      handlerId_ = p->changed().add([h = Handle<Self>(static_cast<Self*>(this))] {
        if (Self* s = h.get()) s->OnPathChanged();
      });
    }
  }
  void update() override { advance(roadPath.get(), deltaTime()); }
  // Followers created one after another (a road's cars, a spawner's
  // customers) are updated in one call; a subclass keeps its own update().
  UpdateBatch updateBatch() const override { return typeid(*this) == typeid(Self) ? &updateRun : nullptr; }
  void onDestroy() override {
    if (RoadPath* p = subscribed_.get()) p->changed().remove(handlerId_);
  }
  void OnPathChanged() {
    if (RoadPath* p = roadPath.get()) distanceTravelled_ = p->path().closestDistanceAlongPath(node().position());
  }

 protected:
  static void describeBase(TypeBuilder<Self>& t) {
    t.field("roadPath", &Self::roadPath)
        .enumField("endOfPathInstruction", &Self::endOfPathInstruction, {"Loop", "Reverse", "Stop"})
        .field("speed", &Self::speed_)
        .field("distanceTravelled", &Self::distanceTravelled_);
  }

 private:
  // One frame along `p`, this follower's road.
  void advance(RoadPath* p, float dt) {
    if (!p) return;
    distanceTravelled_ += speed_ * dt;
    PathPose pose = p->path().poseAtDistance(distanceTravelled_, endOfPathInstruction, cursor_);
    node().setWorldPose(pose.position, pose.rotation);
  }
  // Kept out of the run, so that its pose goes from registers straight into root nodes.
  [[gnu::noinline]] static void placeUnderParent(Node& n, const PathPose& pose) {
    n.setWorldPose(pose.position, pose.rotation);
  }
  static void updateRun(const UpdateEntry* followers, std::size_t count) {
    const float dt = followers[0].component->deltaTime();  // the frame's, the same for every one
    // Neighbours mostly share a road: it is looked up once for them, and so is what every
    // lookup on it reads. (A handle is compared as the one word it is.)
    std::uint64_t lastRoad = 0;
    RoadPath* road = nullptr;
    PathLookup lookup;
    auto step = [&](Component * entry) __attribute__((always_inline)) {
      if (!entry->takesPartInFrame()) return;
      auto* f = static_cast<PathFollowerBase*>(entry);
      const auto roadBits = std::bit_cast<std::uint64_t>(f->roadPath);
      if (roadBits != lastRoad) [[unlikely]] {
        lastRoad = roadBits;
        road = f->roadPath.get();
        if (road) lookup = PathLookup(road->path());
      }
      if (!road) return;
      // What advance() does, with the road's data at hand.
      f->distanceTravelled_ += f->speed_ * dt;
      const PathPose pose = lookup.pose(f->distanceTravelled_, f->endOfPathInstruction, f->cursor_);
      Node& n = f->node();
      if (n.parent()) [[unlikely]] {
        placeUnderParent(n, pose);
        return;
      }
      n.setWorldPose(pose.position, pose.rotation);
    };
    for (std::size_t i = 0; i < count; ++i) step(followers[i].component);
  }

  float speed_ = 5;
  float distanceTravelled_ = 0;
  PathCursor cursor_;
  Handle<RoadPath> subscribed_;
  PathChangeNotifier::HandlerId handlerId_ = PathChangeNotifier::kNoHandler;
};

class PathFollower : public PathFollowerBase<PathFollower> {
  HAUL_COMPONENT(PathFollower)
 public:
  Handle<SceneObject> Trail;
};

class PathFollower2 : public PathFollowerBase<PathFollower2> {
  HAUL_COMPONENT(PathFollower2)
};

class FollowBox : public Component {
  HAUL_COMPONENT(FollowBox)
 public:
  Handle<PathFollower> pathFollower;
  Handle<PathFollower2> pathFollower2;
  void start() override { pathFollower2 = getComponent<PathFollower2>(); }
  void update() override {
    PathFollower* lead = pathFollower.get();
    PathFollower2* own = pathFollower2.get();
    if (lead && own) own->setSpeed(lead->speed());
  }
};

}  // namespace haul
