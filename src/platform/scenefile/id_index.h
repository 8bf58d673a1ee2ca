// The loader's index of a file's object ids: id -> the number the loader gave
// the object (its place in the loader's list of objects).
//
// A file of 20,000 objects looks ids up several times per object (a fresh id
// is checked and added, references and parents are resolved), in no order
// the memory would like. So the index is small: one array of 16-byte slots
// (hash, the key's place in a pool, its length, the number), and the keys
// copied one after another into a pool, a few bytes each. Comparing a key
// reads the pool, not the document's text, and the whole index of a large
// file stays within a core's own cache.
//
// Keys are never erased; insert() of a key already there says so and leaves
// its number as it is (assign() replaces it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace haul {

class IdIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  size_t size() const { return count_; }
  // Room for `n` ids (and a pool for about `keyBytes` bytes of them).
  void reserve(size_t n, size_t keyBytes = 0);

  // The number of `id`, or kNone.
  uint32_t find(std::string_view id) const;
  bool contains(std::string_view id) const { return find(id) != kNone; }
  // Adds `id` with `number` unless it is there; its number and whether it is new.
  std::pair<uint32_t, bool> insert(std::string_view id, uint32_t number);
  // Adds `id`, or gives an id already there the new number.
  void assign(std::string_view id, uint32_t number);
  // Asks for the slot where `id` would be looked up first, ahead of a
  // find() or insert() of it a little later (nothing else changes).
  void prefetch(std::string_view id) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hashOf(id) & mask_]);
  }

 private:
  struct Slot {
    uint32_t hash = 0;  // 0: empty (a key's hash is never 0)
    uint32_t keyAt = 0;
    uint32_t keyLength = 0;
    uint32_t number = 0;
  };
  static uint32_t hashOf(std::string_view key);
  // The slot of `id`, or the empty slot where it would go.
  size_t slotOf(std::string_view id, uint32_t hash) const;
  bool keyIs(const Slot& s, std::string_view id) const {
    return s.keyLength == id.size() && pool_.compare(s.keyAt, s.keyLength, id) == 0;
  }
  // Copies a new key into the pool; its place.
  uint32_t poolKey(std::string_view id);
  void grow();

  std::vector<Slot> slots_;
  std::string pool_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace haul
