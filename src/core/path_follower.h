// Moves its object along a road path at `speed`, once per frame, placing
// and turning it by the path. PathFollower2 is the same without `Trail`;
// FollowBox keeps a PathFollower2 at the speed of a leading PathFollower.
#pragma once

#include <cstddef>
#include <typeinfo>

#include "platform/object/component_type.h"
#include "platform/path/road_path.h"

namespace haul {

template <class Self>
class PathFollowerBase : public Component {
 public:
  Handle<RoadPath> roadPath;
  EndOfPathInstruction endOfPathInstruction = EndOfPathInstruction::Loop;
  float speed = 5;
  float distanceTravelled = 0;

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
    if (RoadPath* p = roadPath.get()) distanceTravelled = p->path().closestDistanceAlongPath(node().position());
  }

 protected:
  static void describeBase(TypeBuilder<Self>& t) {
    t.field("roadPath", &Self::roadPath)
        .enumField("endOfPathInstruction", &Self::endOfPathInstruction, {"Loop", "Reverse", "Stop"})
        .field("speed", &Self::speed)
        .field("distanceTravelled", &Self::distanceTravelled);
  }

 private:
  // One frame along `p`, this follower's road.
  void advance(RoadPath* p, float dt) {
    if (!p) return;
    distanceTravelled += speed * dt;
    PathPose pose = p->path().poseAtDistance(distanceTravelled, endOfPathInstruction, cursor_);
    Node& n = node();
    n.setPosition(pose.position);
    n.setRotation(pose.rotation);
  }
  static void updateRun(const UpdateEntry* followers, std::size_t count) {
    const float dt = followers[0].component->deltaTime();  // the frame's, the same for every one
    // Neighbours mostly share a road: it is looked up once for them, and so is what every
    // lookup on it reads.
    Handle<RoadPath> lastRoad;
    RoadPath* road = nullptr;
    PathLookup lookup;
    for (std::size_t i = 0; i < count; ++i) {
      // The next ones' memory is on its way while this one computes: the
      // components a little ahead, then (once those are in) their objects.
      if (i + 8 < count) {
        __builtin_prefetch(followers[i + 8].component);
        __builtin_prefetch(reinterpret_cast<const char*>(followers[i + 8].component) + 64);
      }
      if (i + 4 < count) {
        const SceneObject* o = &followers[i + 4].component->object();
        __builtin_prefetch(o);
        __builtin_prefetch(reinterpret_cast<const char*>(o) + 64);
      }
      Component* c = followers[i].component;
      if (!c->takesPartInFrame()) continue;
      auto* f = static_cast<PathFollowerBase*>(c);
      if (!(f->roadPath == lastRoad)) [[unlikely]] {
        lastRoad = f->roadPath;
        road = lastRoad.get();
        if (road) lookup = PathLookup(road->path());
      }
      if (!road) continue;
      // What advance() does, with the road's data at hand.
      f->distanceTravelled += f->speed * dt;
      PathPose pose = lookup.pose(f->distanceTravelled, f->endOfPathInstruction, f->cursor_);
      Node& n = f->node();
      n.setPosition(pose.position);
      n.setRotation(pose.rotation);
    }
  }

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
    if (lead && own) own->speed = lead->speed;
  }
};

}  // namespace haul
