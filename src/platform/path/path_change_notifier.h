// Parameterless handlers that hear when a road path is edited: add, remove, notify.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace haul {

// A list of handlers run, in the order they were added, each time the owner calls notify().
//
// Single-threaded: add, remove and notify are called from the frame thread only.
// Iteration rules of notify(): a handler may add or remove handlers (itself included) and may
// cause a nested notify(). A handler added during a pass first runs on the next pass; a handler
// removed during a pass before its turn is skipped.
//
// Handlers belong to the instance they were added to, not to its value: a copied or moved-to
// notifier starts empty, and assigning to a notifier keeps its own handlers. So copying a path
// never duplicates its listeners, and assigning a new shape to a path keeps who listens to it.
class PathChangeNotifier {
 public:
  using Handler = std::function<void()>;
  using HandlerId = std::uint32_t;
  static constexpr HandlerId kNoHandler = 0;  // never returned by add()

  PathChangeNotifier() = default;
  PathChangeNotifier(const PathChangeNotifier&) {}
  PathChangeNotifier(PathChangeNotifier&&) noexcept {}
  PathChangeNotifier& operator=(const PathChangeNotifier&) { return *this; }
  PathChangeNotifier& operator=(PathChangeNotifier&&) noexcept { return *this; }

  // Adds a handler; returns its id, unique for this notifier. An empty handler is not added and
  // kNoHandler is returned.
  HandlerId add(Handler handler);
  // Removes the handler with this id; false when there is none (already removed, or never added).
  // Cheap in any order: a scene's teardown removes every follower of a road one after another.
  bool remove(HandlerId id);
  // Runs every handler present when the pass starts, in the order they were added.
  void notify();
  // Number of handlers currently added.
  std::size_t size() const;

 private:
  struct Entry {
    HandlerId id;
    std::shared_ptr<const Handler> handler;  // empty once removed, until the list is compacted
  };
  // The live entry with this id, or null.
  Entry* find(HandlerId id);
  // Drops removed entries once they outnumber the live ones (never during a pass), so a long
  // run of removals costs a constant amount each.
  void compactIfSparse();
  // In the order added, so ids ascend along it (until the id counter wraps while handlers
  // are present: then `ordered_` is false and look-ups walk the list).
  std::vector<Entry> entries_;
  std::size_t live_ = 0;
  HandlerId nextId_ = 1;
  int depth_ = 0;  // nesting level of notify()
  bool ordered_ = true;
};

}  // namespace haul
