// The sync's first check of a shape that stood still: node change stamps
// instead of recomputing and comparing its pose.
#include <algorithm>
#include <cstring>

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
  t.mode = 0;
  if (!r.valid) return;
  t.node = r.node;
  t.owner = r.owner;
  t.shape = r.shape;
  // The loop compares a box's flag, centre and size as one run of bytes:
  // only where they lie as the run expects (else the fields one by one).
  const char* flag = reinterpret_cast<const char*>(&r.shape->isTrigger);
  const bool box = r.boxSize != nullptr && reinterpret_cast<const char*>(&r.shape->centre) == flag + sizeof(uint32_t) &&
                   reinterpret_cast<const char*>(r.boxSize) == flag + sizeof(uint32_t) + sizeof(Vec3);
  if (box) std::memcpy(t.box.data(), flag, StampSlot::kBoxBytes);
  unsigned m = StampSlot::kValid;
  if (r.parent) m |= StampSlot::kNested;
  if (r.owner) m |= StampSlot::kOwned;
  if (r.owner && t.node == &r.owner->body->node()) m |= StampSlot::kOnOwner;
  if (box) m |= StampSlot::kBox;
  t.mode = static_cast<uint8_t>(m);
  t.seen = seen;
}

void PhysicsWorld::Impl::noteRootBox(RootBoxCheck& b, const StampSlot& t, size_t slot) {
  b.stamp = t.node->changeStampAddress();
  b.fields = reinterpret_cast<const unsigned char*>(&t.shape->isTrigger);
  b.seen = t.seen;
  constexpr size_t kTail = StampSlot::kBoxBytes - 16;
  std::memcpy(b.box.data(), t.box.data(), 16);
  std::memcpy(b.box.data() + 16, t.box.data() + kTail, 16);
  b.slot = static_cast<uint32_t>(slot);
}

}  // namespace haul
