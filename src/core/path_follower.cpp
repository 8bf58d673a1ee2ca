// Path follower registrations.
#include "core/path_follower.h"

#include "core/check_rules.h"
#include "core/player_controller.h"

namespace haul {

namespace {

// The truck and the look-ahead box move only along their road paths.
// Other followers may run without one on purpose (the walker's follower only
// carries its ground speed), and followers in prefabs get theirs from
// whoever clones them.
template <class F>
void checkFollower(const F& f, CheckContext& ctx) {
  if (!checks::inScene(ctx)) return;
  if (f.template getComponent<PlayerController>() || f.template getComponent<FollowBox>())
    checks::required(ctx, "roadPath", f.roadPath, "the road path it moves along");
}

// The look-ahead box runs at its leader's speed on a follower of its own.
void checkFollowBox(const FollowBox& b, CheckContext& ctx) {
  if (checks::inScene(ctx)) checks::required(ctx, "pathFollower", b.pathFollower, "the leader whose speed it keeps");
  checks::ownObjectCarries<PathFollower2>(b, ctx, "the follower it drives at the leader's speed");
}

}  // namespace

HAUL_REGISTER_COMPONENT(PathFollower)
void PathFollower::describe(TypeBuilder<PathFollower>& t) {
  describeBase(t);
  t.field("Trail", &PathFollower::Trail).check(&checkFollower<PathFollower>);
}

HAUL_REGISTER_COMPONENT(PathFollower2)
void PathFollower2::describe(TypeBuilder<PathFollower2>& t) {
  describeBase(t);
  t.check(&checkFollower<PathFollower2>);
}

HAUL_REGISTER_COMPONENT(FollowBox)
void FollowBox::describe(TypeBuilder<FollowBox>& t) {
  t.field("pathFollower", &FollowBox::pathFollower)
      .field("pathFollower2", &FollowBox::pathFollower2)
      .check(&checkFollowBox);
}

}  // namespace haul
