// The process-wide table behind weak handles.
#include "platform/object/handle.h"

namespace haul {

struct HandleTable {
  std::vector<Object::Slot> slots{Object::Slot{}};  // slot 0 is never used
  std::vector<uint32_t> freeSlots;
  uint32_t nextGen = 1;
  size_t live = 0;
  // Keeps Object's inline view of the storage current after it moves.
  void publish() {
    Object::slots_ = slots.data();
    Object::slotCount_ = static_cast<uint32_t>(slots.size());
  }
};

namespace {
HandleTable& table() {
  static HandleTable t;
  return t;
}
}  // namespace

Object::Object() {
  HandleTable& t = table();
  if (!t.freeSlots.empty()) {
    slot_ = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({});
    t.publish();
  }
  gen_ = t.nextGen++;
  t.slots[slot_] = {this, gen_};
  ++t.live;
}

Object::~Object() {
  HandleTable& t = table();
  t.slots[slot_] = {};
  t.freeSlots.push_back(slot_);
  --t.live;
}

size_t Object::liveCount() {
  return table().live;
}

}  // namespace haul
