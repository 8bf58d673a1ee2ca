// Path follower registrations.
#include "core/path_follower.h"

namespace haul {

HAUL_REGISTER_COMPONENT(PathFollower)
void PathFollower::describe(TypeBuilder<PathFollower>& t) {
  describeBase(t);
  t.field("Trail", &PathFollower::Trail);
}

HAUL_REGISTER_COMPONENT(PathFollower2)
void PathFollower2::describe(TypeBuilder<PathFollower2>& t) {
  describeBase(t);
}

HAUL_REGISTER_COMPONENT(FollowBox)
void FollowBox::describe(TypeBuilder<FollowBox>& t) {
  t.field("pathFollower", &FollowBox::pathFollower).field("pathFollower2", &FollowBox::pathFollower2);
}

}  // namespace haul
