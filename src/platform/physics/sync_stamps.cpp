// The sync's first check of a shape that stood still: node change stamps
// instead of recomputing and comparing its pose.
#include <algorithm>

#include "platform/object/node.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world_impl.h"

namespace haul {

uint64_t PhysicsWorld::Impl::walkChainStamp(const Node* from, const BodyRec* body) {
  ChainStampMemo& m = chainMemo_;
  const Node* stop = body ? &body->body->node() : nullptr;
  uint64_t newest = 0;
  // Stops at the root too, should `stop` no longer be above `from`.
  for (const Node* k = from; k && k != stop; k = k->parent()) newest = std::max(newest, k->changeStamp());
  m.pass = syncPass_;
  m.from = from;
  m.owner = body;
  m.newest = newest;
  return newest;
}

void PhysicsWorld::Impl::noteStampSlot(StampSlot& t, const SyncSlot& r, uint64_t seen) {
  t.valid = r.valid;
  if (!t.valid) return;
  t.node = r.node;
  t.parent = r.parent;
  t.owner = r.owner;
  t.onOwner = r.owner && t.node == &r.owner->body->node();
  t.shape = r.shape;
  // The loop compares a box's centre and size as one run of bytes.
  t.isBox = r.boxSize != nullptr &&
            reinterpret_cast<const char*>(r.boxSize) == reinterpret_cast<const char*>(&r.shape->centre) + sizeof(Vec3);
  t.seen = seen & StampSlot::kSeenMask;
  t.centre = r.centre;
  t.size = r.size;
  t.trigger = r.trigger;
}

}  // namespace haul
