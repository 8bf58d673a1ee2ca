// Parameterless handlers that hear when a road path is edited: add, remove, notify.
#include "platform/path/path_change_notifier.h"

#include <algorithm>

namespace haul {

PathChangeNotifier::HandlerId PathChangeNotifier::add(Handler handler) {
  if (!handler) return kNoHandler;
  HandlerId id = nextId_++;
  if (nextId_ == kNoHandler) nextId_ = 1;
  entries_.push_back({id, std::make_shared<const Handler>(std::move(handler))});
  return id;
}

bool PathChangeNotifier::remove(HandlerId id) {
  if (id == kNoHandler) return false;
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  if (it == entries_.end()) return false;
  if (depth_ > 0) {
    // A pass is iterating by index: mark now, erase once the outermost pass ends.
    it->id = kNoHandler;
    it->handler.reset();
    hasRemoved_ = true;
  } else {
    entries_.erase(it);
  }
  return true;
}

void PathChangeNotifier::notify() {
  struct Depth {
    PathChangeNotifier& n;
    explicit Depth(PathChangeNotifier& owner) : n(owner) { ++n.depth_; }
    ~Depth() {
      if (--n.depth_ == 0 && n.hasRemoved_) {
        std::erase_if(n.entries_, [](const Entry& e) { return e.id == kNoHandler; });
        n.hasRemoved_ = false;
      }
    }
  } depth(*this);
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (entries_[i].id == kNoHandler) continue;
    // Hold our own reference: the handler may remove itself or grow the list while it runs.
    std::shared_ptr<const Handler> handler = entries_[i].handler;
    (*handler)();
  }
}

std::size_t PathChangeNotifier::size() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.id != kNoHandler; }));
}

}  // namespace haul
