// The loader's compact id index.
#include "platform/scenefile/id_index.h"

#include <stdexcept>

namespace haul {

namespace {
// At most 7 slots in 10 in use: linear probing then mostly stays within one
// cache line, and the slots of 20,000 ids take 512 KiB.
constexpr size_t kMinSlots = 16;
bool tooFull(size_t count, size_t slots) {
  return count * 10 > slots * 7;
}
}  // namespace

uint32_t IdIndex::hashOf(std::string_view key) {
  // FNV-1a over the bytes, then mixed so that ids that differ only in their
  // last digits spread over the low bits the mask keeps.
  uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  const auto folded = static_cast<uint32_t>(h);
  return folded ? folded : 1;
}

void IdIndex::reserve(size_t n, size_t keyBytes) {
  size_t want = kMinSlots;
  while (tooFull(n, want)) want *= 2;
  while (slots_.size() < want) grow();
  pool_.reserve(keyBytes);
}

size_t IdIndex::slotOf(std::string_view id, uint32_t hash) const {
  for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
    const Slot& s = slots_[i];
    if (s.hash == 0 || (s.hash == hash && keyIs(s, id))) return i;
  }
}

uint32_t IdIndex::find(std::string_view id) const {
  if (slots_.empty()) return kNone;
  const Slot& s = slots_[slotOf(id, hashOf(id))];
  return s.hash ? s.number : kNone;
}

std::pair<uint32_t, bool> IdIndex::insert(std::string_view id, uint32_t number) {
  if (slots_.empty() || tooFull(count_ + 1, slots_.size())) grow();
  const uint32_t h = hashOf(id);
  Slot& s = slots_[slotOf(id, h)];
  if (s.hash) return {s.number, false};
  s = {h, poolKey(id), static_cast<uint32_t>(id.size()), number};
  ++count_;
  return {number, true};
}

void IdIndex::assign(std::string_view id, uint32_t number) {
  if (slots_.empty() || tooFull(count_ + 1, slots_.size())) grow();
  const uint32_t h = hashOf(id);
  Slot& s = slots_[slotOf(id, h)];
  if (s.hash) {
    s.number = number;
    return;
  }
  s = {h, poolKey(id), static_cast<uint32_t>(id.size()), number};
  ++count_;
}

uint32_t IdIndex::poolKey(std::string_view id) {
  // Slots keep 32-bit places: a file cannot hold that many bytes of ids
  // (its own size is limited far below), but the index says so if it did.
  if (pool_.size() + id.size() > UINT32_MAX) throw std::length_error("the ids of one file exceed 4 GiB");
  const auto at = static_cast<uint32_t>(pool_.size());
  pool_.append(id);
  return at;
}

void IdIndex::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  const size_t n = old.empty() ? kMinSlots : old.size() * 2;
  slots_.assign(n, Slot{});
  mask_ = n - 1;
  for (const Slot& s : old) {
    if (!s.hash) continue;
    size_t i = s.hash & mask_;
    while (slots_[i].hash) i = (i + 1) & mask_;
    slots_[i] = s;
  }
}

}  // namespace haul
