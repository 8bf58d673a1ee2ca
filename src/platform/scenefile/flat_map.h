// An open-addressing hash map for the loader's indexes (ids to objects,
// objects to depths): one array of slots, linear probing, at most half full.
// A file of 20,000 objects looks ids up several times per object; a node
// per entry (std::unordered_map) costs a cache miss or two per look-up.
//
// Keys are small values (pointers, string views whose bytes outlive the
// map). Entries are never erased. References returned by find() and
// operator[] are valid until the next insertion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace haul {

template <class K, class V, class Hash = std::hash<K>>
class FlatMap {
 public:
  size_t size() const { return count_; }
  void reserve(size_t n) {
    size_t want = 16;
    while (want < n * 2) want *= 2;
    if (want > slots_.size()) rehash(want);
  }

  V* find(const K& key) {
    if (slots_.empty()) return nullptr;
    const uint64_t h = hashOf(key);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.hash == h && s.key == key) return &s.value;
    }
  }
  const V* find(const K& key) const { return const_cast<FlatMap*>(this)->find(key); }
  bool contains(const K& key) const { return find(key) != nullptr; }

  // Inserts `value` unless the key is there; the entry and whether it is new.
  std::pair<V*, bool> insert(const K& key, V value) {
    if ((count_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2);
    const uint64_t h = hashOf(key);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) {
        s = {key, std::move(value), h, true};
        ++count_;
        return {&s.value, true};
      }
      if (s.hash == h && s.key == key) return {&s.value, false};
    }
  }
  V& operator[](const K& key) { return *insert(key, V{}).first; }

 private:
  struct Slot {
    K key{};
    V value{};
    uint64_t hash = 0;
    bool used = false;
  };
  // std::hash of a pointer is the pointer itself: mix it so that aligned
  // addresses spread over the low bits the mask keeps.
  static uint64_t hashOf(const K& key) {
    uint64_t x = static_cast<uint64_t>(Hash{}(key));
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
  }
  void rehash(size_t n) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(n, Slot{});
    mask_ = n - 1;
    count_ = 0;
    for (Slot& s : old)
      if (s.used) {
        for (size_t i = s.hash & mask_;; i = (i + 1) & mask_)
          if (!slots_[i].used) {
            slots_[i] = std::move(s);
            ++count_;
            break;
          }
      }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace haul
