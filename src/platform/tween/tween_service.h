// Tweens: time-based changes of a node's position or scale.
//
// Kinds: jump (to a world point with arcs), move (world), single-axis move
// (one world coordinate), local move, scale (local). Each has an ease
// (default out-quad), optional snapping to whole numbers and a completion
// action. A tween's target is the scene object whose node it moves.
//
// Contract:
// - Tweens advance in frame step 5, in creation order, by the frame time;
//   of several tweens on one property the newest wins. A tween made before
//   step 5 advances in the same frame; one made during step 5 (in a
//   completion action) starts with the next frame.
// - The start value is read when the tween is made.
// - kill(target) drops every tween of that target without completion;
//   complete(target) moves each to its end and runs its completion.
// - Safe mode: a tween whose target is gone is dropped without running its
//   completion (logged in verbose mode). Without safe mode the drop is
//   always logged as a warning.
// - Records are pooled; capacity grows on demand. No allocation per frame
//   once warm; completion actions are stored in place (48 bytes).
// - Of several single-axis moves of one node and axis that follow each
//   other in the creation order (the train's), only the newest value is
//   written in a frame: nothing can see the others between them. Where
//   their ends come in the creation order too, the frame's walk looks at
//   the ones that end and at the newest only (see Run).
// - TweenRef stays valid to configure the tween in the statement that made
//   it; afterwards it may refer to nothing (tweens are recycled).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/math.h"
#include "platform/object/handle.h"
#include "platform/object/node.h"
#include "platform/tween/ease.h"
#include "platform/util/inplace_function.h"

namespace haul {

class SceneObject;
class Log;
using TweenAction = InplaceAction<48>;

// The single-axis moves first: the frame's walk tells them by one comparison.
enum class TweenKind : uint8_t { MoveX, MoveY, MoveZ, Jump, Move, LocalMove, Scale };

class TweenService;

class TweenRef {
 public:
  TweenRef() = default;
  TweenRef(TweenService* s, uint32_t index, uint32_t gen) : s_(s), index_(index), gen_(gen) {}
  TweenRef& setEase(Ease e);
  TweenRef& setSnapping(bool snap);
  TweenRef& onComplete(TweenAction action);
  bool isActive() const;

 private:
  TweenService* s_ = nullptr;
  uint32_t index_ = 0, gen_ = 0;
};

struct TweenSettings {
  bool recycle = false;
  bool safeMode = true;
  bool verbose = false;
};

class TweenService {
 public:
  explicit TweenService(Log* log = nullptr) : log_(log) {}

  // One-time set-up (later calls change the settings again).
  void setup(const TweenSettings& s) { settings_ = s; }
  void setCapacity(int tweens, int sequences);
  const TweenSettings& settings() const { return settings_; }
  size_t capacity() const { return records_.capacity(); }

  TweenRef jump(SceneObject& target, Vec3 endWorld, float jumpPower, int numJumps, float duration,
                bool snapping = false);
  TweenRef move(SceneObject& target, Vec3 endWorld, float duration, bool snapping = false);
  // Moves one world coordinate (axis 0 = x, 1 = y, 2 = z).
  TweenRef moveAxis(SceneObject& target, int axis, float endValue, float duration, bool snapping = false);
  TweenRef localMove(SceneObject& target, Vec3 endLocal, float duration, bool snapping = false);
  TweenRef scale(SceneObject& target, Vec3 endScale, float duration);

  int kill(const SceneObject& target);
  int complete(const SceneObject& target);
  int killAll();

  // Frame step 5.
  void update(float dt);
  size_t liveCount() const { return live_; }
  int countFor(const SceneObject& target) const;

 private:
  friend class TweenRef;
  // Walked every frame, in creation order, 32 bytes each (two to a cache
  // line): the common single-axis moves find all they need here; the other
  // kinds' end points, the target's handle, the jump shape, the exact end
  // time and the completion action are kept by id apart.
  struct Record {
    // The target's node, resolved once: checked again through the handle
    // only after a node that tweens targeted was destroyed. An ended record
    // holds endedNode() (and from = to = 0, invDuration = 0).
    Node* node = nullptr;
    // The tween clock when made: its elapsed time is the clock's advance
    // since (a double sum: float sums of 1/60 end a frame late).
    double start = 0;
    float from = 0, to = 0;  // a single-axis move's coordinate
    // 1 / duration; infinite for the very shortest (their end is looked at
    // every frame).
    float invDuration = 0;
    // The id (0: ended, the slot waits for compaction), snapping, ease and kind.
    uint32_t tag = 0;

    static uint32_t pack(uint32_t id, TweenKind kind, Ease ease, bool snapping) {
      return id << 8 | (snapping ? 0x80u : 0u) | static_cast<uint32_t>(ease) << 3 | static_cast<uint32_t>(kind);
    }
    uint32_t id() const { return tag >> 8; }
    TweenKind kind() const { return static_cast<TweenKind>(tag & 7u); }
    Ease ease() const { return static_cast<Ease>(tag >> 3 & 15u); }
    bool snapping() const { return (tag & 0x80u) != 0; }
    void setEase(Ease e) { tag = (tag & ~(15u << 3)) | static_cast<uint32_t>(e) << 3; }
    void setSnapping(bool snap) { tag = snap ? tag | 0x80u : tag & ~0x80u; }
  };
  static_assert(static_cast<int>(TweenKind::Scale) < 8 && static_cast<int>(Ease::OutBack) < 16);
  // Ids fit in the tag's 24 bits.
  static constexpr uint32_t kMaxId = (1u << 24) - 1;
  // A tween's data apart from its record, by id.
  struct Detail {
    Handle<SceneObject> target;
    Vec3 from, to;  // kinds other than single-axis moves
    float jumpPower = 0;
    uint16_t numJumps = 1;
    float invDuration = 0;  // 1 / duration (0 for none)
    double doneAt = 0;      // elapsed from which the tween is complete
  };
  // A stretch of records (first..last) whose live ones are single-axis moves
  // of one node and axis, each ending no earlier than the one before (ends
  // in double: elapsed times fall along the stretch, so once one is short
  // of its end, all after it are). In a frame the ones that end come first
  // and run as any; of the rest each is overwritten by the next and only
  // the newest is worked out. The walk looks at each record alone wherever
  // that is not known (targets may be gone): runs only skip work.
  struct Run {
    uint32_t first = 0, last = 0;
    Node* node = nullptr;
    TweenKind kind = TweenKind::MoveX;
    double doneAt = 0;  // the last one's
    // Where the run began: the records from here to first have all ended
    // (the frame's walk passes them by).
    uint32_t lead = 0;
  };
  // Where a tween's record stands now (records move when compacted).
  struct IdSlot {
    uint32_t at = 0;
    uint32_t gen = 0;  // 0: free
  };
  TweenRef add(SceneObject& target, TweenKind kind, Vec3 from, Vec3 to, float duration, bool snapping);
  Record* resolve(uint32_t id, uint32_t gen);
  void apply(const Record& r, Node& n, float t);
  static void writeAxisUnderParent(Node& n, TweenKind kind, float v);
  static void writeAxis(const Record& r, Node& n, float e);
  bool supersededByNext(const Record* recs, const Record& r, size_t i, size_t end, double clock) const;
  template <bool kChecking>
  bool advance(Record*& recs, size_t i, size_t end, double clock, bool& check, uint64_t goneAtStart, uint64_t& stamp);
  void advanceOne(size_t i, size_t end, bool& check, uint64_t goneAtStart);
  // The root node that ended records move (see release).
  static Node& endedNode();
  template <bool kChecking>
  void walk(size_t from, size_t to, size_t end, bool& check, uint64_t goneAtStart);
  size_t advanceRun(size_t run, size_t end, bool& check, uint64_t goneAtStart);
  void joinRun(double doneAt);
  void rebuildRuns();
  bool endsAt(const Record& r, double elapsed) const;
  bool finishOrDrop(Record& r, bool& check, uint64_t goneAtStart);
  void release(Record& r);
  // Drops ended records once they are an eighth of all (or all of them), so
  // a frame that ends one tween of many does not move them all.
  void compact();
  void dropDead(Record& r);

  Log* log_;
  TweenSettings settings_;
  std::vector<Record> records_;  // creation order (ended ones until compaction)
  std::vector<Run> runs_;        // by first record, none overlapping
  std::vector<IdSlot> ids_;      // by id; id 0 unused
  std::vector<uint32_t> freeIds_;
  std::vector<TweenAction> actions_;  // completion actions by id
  std::vector<Detail> details_;       // by id
  double clock_ = 0;                  // the frame times of every update so far
  uint32_t nextGen_ = 1;
  size_t live_ = 0;
  size_t ended_ = 0;  // ended records still in records_
  // Node::tweenedNodesGone() when every record's node was last known live.
  uint64_t seenGone_ = 0;
  bool updating_ = false;
};

}  // namespace haul
