// The list Scene::findWithTag returns: a view of the scene's scratch list,
// valid until the next findWithTag call on that scene. Reading it after that
// breaks a contract (checked in debug and sanitizer builds); copy it into a
// std::vector<SceneObject*> to keep it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/util/contract.h"

namespace haul {

class SceneObject;

class TagList {
 public:
  using value_type = SceneObject*;
  using size_type = size_t;

  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = SceneObject*;
    using difference_type = std::ptrdiff_t;
    using pointer = SceneObject* const*;
    using reference = SceneObject* const&;

    iterator() = default;
    iterator(const TagList* list, size_t i) : list_(list), i_(i) {}
    reference operator*() const { return list_->at(i_); }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++i_;
      return old;
    }
    iterator& operator--() {
      --i_;
      return *this;
    }
    iterator& operator+=(difference_type n) {
      i_ = static_cast<size_t>(static_cast<difference_type>(i_) + n);
      return *this;
    }
    iterator operator+(difference_type n) const { return iterator(*this) += n; }
    iterator operator-(difference_type n) const { return iterator(*this) += -n; }
    difference_type operator-(const iterator& o) const {
      return static_cast<difference_type>(i_) - static_cast<difference_type>(o.i_);
    }
    reference operator[](difference_type n) const { return *(*this + n); }
    bool operator==(const iterator& o) const { return i_ == o.i_; }
    auto operator<=>(const iterator& o) const { return i_ <=> o.i_; }

   private:
    const TagList* list_ = nullptr;
    size_t i_ = 0;
  };

  TagList(const std::vector<SceneObject*>& items, const uint64_t& liveStamp)
      : items_(&items), live_(&liveStamp), stamp_(liveStamp) {}

  size_t size() const {
    check();
    return items_->size();
  }
  bool empty() const { return size() == 0; }
  SceneObject* const& operator[](size_t i) const { return at(i); }
  SceneObject* front() const { return at(0); }
  SceneObject* back() const { return at(size() - 1); }
  iterator begin() const {
    check();
    return iterator(this, 0);
  }
  iterator end() const { return iterator(this, size()); }
  // A copy that stays valid.
  operator std::vector<SceneObject*>()
      const {  // NOLINT: implicit, so that `std::vector<SceneObject*> v = ...` reads naturally
    check();
    return *items_;
  }

 private:
  SceneObject* const& at(size_t i) const {
    check();
    return (*items_)[i];
  }
  void check() const {
    HAUL_CONTRACT(*live_ == stamp_,
                  "a findWithTag list is read after a later findWithTag call on its scene replaced it");
  }
  const std::vector<SceneObject*>* items_;
  // Read only by the contract check, which release builds leave out.
  [[maybe_unused]] const uint64_t* live_;
  [[maybe_unused]] uint64_t stamp_;
};

}  // namespace haul
