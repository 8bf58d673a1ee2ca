// Parameterless handlers that hear when a road path is edited: add, remove, notify.
#include "platform/path/path_change_notifier.h"

#include <algorithm>

namespace haul {

PathChangeNotifier::HandlerId PathChangeNotifier::add(Handler handler) {
  if (!handler) return kNoHandler;
  HandlerId id = nextId_++;
  if (nextId_ == kNoHandler) nextId_ = 1;
  if (!entries_.empty() && id < entries_.back().id) ordered_ = false;
  entries_.push_back({id, std::make_shared<const Handler>(std::move(handler))});
  ++live_;
  return id;
}

PathChangeNotifier::Entry* PathChangeNotifier::find(HandlerId id) {
  auto end = entries_.end();
  auto it = end;
  if (!ordered_) {
    it = std::find_if(entries_.begin(), end, [id](const Entry& e) { return e.id == id; });
  } else if (!entries_.empty() && id >= entries_.front().id) {
    // Ids ascend by at least one per entry, so the entry sits at most this far in; exactly
    // there while no removed entry before it has been dropped (always so in a teardown, which
    // removes in the order of adding).
    const std::size_t within = std::min<std::size_t>(id - entries_.front().id, entries_.size() - 1);
    if (entries_[within].id == id) {
      it = entries_.begin() + static_cast<std::ptrdiff_t>(within);
    } else {
      auto last = entries_.begin() + static_cast<std::ptrdiff_t>(within);
      it = std::lower_bound(entries_.begin(), last, id, [](const Entry& e, HandlerId want) { return e.id < want; });
    }
  }
  if (it == end || it->id != id || !it->handler) return nullptr;
  return &*it;
}

bool PathChangeNotifier::remove(HandlerId id) {
  if (id == kNoHandler) return false;
  Entry* e = find(id);
  if (!e) return false;
  // Only marked here: a pass may be iterating by index, and erasing from the
  // middle would make removing every handler quadratic.
  e->handler.reset();
  --live_;
  compactIfSparse();
  return true;
}

void PathChangeNotifier::compactIfSparse() {
  if (depth_ > 0 || entries_.size() - live_ <= live_) return;
  std::erase_if(entries_, [](const Entry& e) { return !e.handler; });
  if (entries_.empty()) ordered_ = true;
}

void PathChangeNotifier::notify() {
  struct Depth {
    PathChangeNotifier& n;
    explicit Depth(PathChangeNotifier& owner) : n(owner) { ++n.depth_; }
    ~Depth() {
      --n.depth_;
      n.compactIfSparse();
    }
  } depth(*this);
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!entries_[i].handler) continue;
    // Hold our own reference: the handler may remove itself or grow the list while it runs.
    std::shared_ptr<const Handler> handler = entries_[i].handler;
    (*handler)();
  }
}

std::size_t PathChangeNotifier::size() const {
  return live_;
}

}  // namespace haul
