// The process-wide table behind weak handles.
#include "platform/object/handle.h"

namespace haul {
namespace {

struct Slot {
  Object* ptr = nullptr;
  uint32_t gen = 0;
};

struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used
  std::vector<uint32_t> freeSlots;
  uint32_t nextGen = 1;
  size_t live = 0;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

Object::Object() {
  Table& t = table();
  if (!t.freeSlots.empty()) {
    slot_ = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({});
  }
  gen_ = t.nextGen++;
  t.slots[slot_] = {this, gen_};
  ++t.live;
}

Object::~Object() {
  Table& t = table();
  t.slots[slot_] = {};
  t.freeSlots.push_back(slot_);
  --t.live;
}

size_t Object::liveCount() { return table().live; }

Object* Object::resolve(uint32_t slot, uint32_t gen) {
  const Table& t = table();
  if (slot >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[slot];
  return s.gen == gen ? s.ptr : nullptr;
}

}  // namespace haul
