// Moves its object along a road path at `speed`, once per frame, placing
// and turning it by the path. PathFollower2 is the same without `Trail`;
// FollowBox keeps a PathFollower2 at the speed of a leading PathFollower.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "platform/object/component_type.h"
#include "platform/path/road_path.h"

namespace haul {

template <class Self>
class PathFollowerBase : public Component {
 public:
  // What a frame reads and writes of a follower shares one cache line of its own, from here to
  // the cursor; what is used at start and on edits comes after it.
  alignas(64) Handle<RoadPath> roadPath;
  EndOfPathInstruction endOfPathInstruction = EndOfPathInstruction::Loop;

 private:
  float speed_ = 5;
  float distanceTravelled_ = 0;
  // Whether the frame passes move this follower now (takesPartInFrame(), kept by the enable,
  // disable and destroy notices), so the run reads neither the component's flags nor its object's.
  bool moving_ = false;
  Node* placed_ = nullptr;  // the object's node, once the follower has started
  PathCursor cursor_;

 public:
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
    noteFramePart();
  }
  void onEnable() override { noteFramePart(); }
  void onDisable() override { moving_ = false; }
  void onMarkedForDestroy() override { moving_ = false; }
  void update() override { advance(roadPath.get(), deltaTime()); }
  // Followers created one after another (a road's cars, a spawner's
  // customers) are updated in one call; a subclass keeps its own update().
  UpdateBatch updateBatch() const override { return typeid(*this) == typeid(Self) ? &updateRun : nullptr; }
  void onDestroy() override {
    moving_ = false;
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
  // Every change of what takesPartInFrame() answers comes with one of the notices above.
  void noteFramePart() {
    placed_ = &node();
    moving_ = takesPartInFrame();
  }
  // One frame along `p`, this follower's road.
  void advance(RoadPath* p, float dt) {
    if (!p) return;
    distanceTravelled_ += speed_ * dt;
    PathPose pose = p->path().poseAtDistance(distanceTravelled_, endOfPathInstruction, cursor_);
    node().setWorldPose(pose.position, pose.rotation);
  }
  static void updateRun(const UpdateEntry* followers, std::size_t count) {
    const float dt = followers[0].component->deltaTime();  // the frame's, the same for every one
    // Neighbours mostly share a road: it is looked up once for them, and so is what every
    // lookup on it reads. (A handle is compared as the one word it is.)
    std::uint64_t lastRoad = 0;
    RoadPath* road = nullptr;
    bool spans = false;  // the road has two vertices or more
    PathLookup lookup;
    for (std::size_t i = 0; i < count; ++i) {
      auto* f = static_cast<PathFollowerBase*>(followers[i].component);
      assert(f->moving_ == f->takesPartInFrame());
      if (!f->moving_) continue;
      const auto roadBits = std::bit_cast<std::uint64_t>(f->roadPath);
      if (roadBits != lastRoad) [[unlikely]] {
        lastRoad = roadBits;
        road = f->roadPath.get();
        if (road) lookup = PathLookup(road->path());
        spans = road && lookup.hasSpans();
      }
      if (!spans) [[unlikely]] {
        if (road) placeAlone(*f, lookup, dt);
        continue;
      }
      // What advance() does, with the road's data at hand.
      const float step = f->speed_ * dt;
      const float d = f->distanceTravelled_ += step;
      Node& n = *f->placed_;
      if (n.parent()) [[unlikely]] {
        placeUnderParent(n, lookup.pose(d, f->endOfPathInstruction, f->cursor_));
        continue;
      }
      PoseLanes position, rotation;
      bool along;
      if (!lookup.nearLanes(d, f->endOfPathInstruction, f->cursor_, position, rotation, along)) [[unlikely]] {
        // Past the cursor's next span (fast, wrapped, turned, moved by a game): a short walk on,
        // else the path's own lookup out of line.
        lookup.farLanes(d, f->endOfPathInstruction, f->cursor_, position, rotation);
        if (step > 0.0f && f->cursor_.step > 0)
          n.setMovedRootWorldPose(position, rotation);
        else
          n.setRootWorldPose(position, rotation);
        continue;
      }
      // Gone on along the road, the object has moved; parked, turned back or resting at an end,
      // the write compares first.
      if (along && step > 0.0f) [[likely]]
        n.setMovedRootWorldPose(position, rotation);
      else
        n.setRootWorldPose(position, rotation);
    }
  }
  // Kept out of the run, so that its pose goes from registers straight into root nodes.
  [[gnu::noinline]] static void placeUnderParent(Node& n, const PathPose& pose) {
    n.setWorldPose(pose.position, pose.rotation);
  }
  // A follower on a road of one vertex, kept out of the run.
  [[gnu::noinline]] static void placeAlone(PathFollowerBase& f, const PathLookup& lookup, float dt) {
    f.distanceTravelled_ += f.speed_ * dt;
    const PathPose pose = lookup.pose(f.distanceTravelled_, f.endOfPathInstruction, f.cursor_);
    f.placed_->setWorldPose(pose.position, pose.rotation);
  }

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
