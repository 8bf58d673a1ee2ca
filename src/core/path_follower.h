// Moves its object along a road path at `speed`, once per frame, placing
// and turning it by the path. PathFollower2 is the same without `Trail`;
// FollowBox keeps a PathFollower2 at the speed of a leading PathFollower.
#pragma once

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
  void update() override {
    RoadPath* p = roadPath.get();
    if (!p) return;
    distanceTravelled += speed * deltaTime();
    PathPose pose = p->path().poseAtDistance(distanceTravelled, endOfPathInstruction, cursor_);
    node().setPosition(pose.position);
    node().setRotation(pose.rotation);
  }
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
