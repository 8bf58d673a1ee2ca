// The sync's first check of a shape that stood still: node change stamps
// instead of recomputing and comparing its pose.
#include <algorithm>

#include "platform/object/node.h"
#include "platform/physics/bit_compare.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world_impl.h"

namespace haul {

using physics_bits::bitsDiff;

uint64_t PhysicsWorld::Impl::chainStamp(const Node* from, const Node* stop) {
  ChainStampMemo& m = chainMemo_;
  if (m.pass == syncPass_ && m.from == from && m.stop == stop) return m.newest;
  uint64_t newest = 0;
  // Stops at the root too, should `stop` no longer be above `from`.
  for (const Node* k = from; k && k != stop; k = k->parent()) newest = std::max(newest, k->changeStamp());
  m.pass = syncPass_;
  m.from = from;
  m.stop = stop;
  m.newest = newest;
  return newest;
}

bool PhysicsWorld::Impl::stampsUnchanged(const StampSlot& t, const SyncSlot& r) {
  if (!t.valid) return false;
  // A reparenting stamps the node, so while its stamp is old its parent is
  // still t.parent.
  if (!t.onOwner && (t.node->changeStamp() > t.seen || (t.parent != t.stop && chainStamp(t.parent, t.stop) > t.seen)))
    return false;
  const Shape& sh = *t.shape;
  const uint32_t diff = bitsDiff(sh.centre, t.centre) | (t.owner ? bitsDiff(t.owner->scale, t.ownerScale) : 0u);
  if (diff != 0 || sh.isTrigger != t.trigger) return false;
  return t.boxSize ? bitsDiff(*t.boxSize, t.size) == 0 : sh.geometry(r.worldScale) == r.geom;
}

void PhysicsWorld::Impl::noteStampSlot(StampSlot& t, const SyncSlot& r, uint64_t seen) {
  t.valid = r.valid;
  if (!t.valid) return;
  t.node = r.node;
  t.parent = r.parent;
  t.owner = r.owner;
  t.stop = r.owner ? &r.owner->body->node() : nullptr;
  t.onOwner = t.node == t.stop;
  t.shape = r.shape;
  t.boxSize = r.boxSize;
  t.seen = seen;
  t.centre = r.centre;
  t.size = r.size;
  t.ownerScale = r.ownerScale;
  t.trigger = r.trigger;
}

}  // namespace haul
