// Input for one frame: the first touch (or the mouse acting as it), the
// pointer position and the keyboard.
//
// Positions are in reference pixels of the interface (1080 x 1920, origin at
// the bottom left, y up), so the desktop and the headless runner agree on
// what a tap hits. Feeders (the desktop window, the input script) call the
// set* functions at any time; beginFrame() turns what they said into this
// frame's touch phase and movement. Readers see one consistent state per frame.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/math/math.h"

namespace haul {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;
  Vec2 deltaPosition;  // movement since the last frame, in pixels
};

// One change a feeder made, in the order it made it (a session recorder
// listens to these to write the input back out as a script).
struct InputFeed {
  enum class Kind { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp };
  Kind kind = Kind::PointerMove;
  Vec2 position;    // PointerMove: the new position
  std::string key;  // KeyDown, KeyUp
};

class Input {
 public:
  // --- feeding ---
  void setPointerDown(bool down);
  void setPointerPosition(Vec2 pos);
  void setKey(const std::string& name, bool down);
  // Lifts the pointer and every key (reported to onFeed one by one).
  void releaseAll();
  // Told of every feeding call that changes what was fed; calls that repeat
  // the fed state are not reported.
  std::function<void(const InputFeed&)> onFeed;

  // Called by the frame loop at the start of each frame.
  void beginFrame();

  // --- reading (this frame) ---
  int touchCount() const { return touchActive_ ? 1 : 0; }
  // Touch number 0; only meaningful while touchCount() > 0.
  const Touch& getTouch(int index) const;
  Vec2 pointerPosition() const { return pointer_; }
  // "Horizontal" (A/D, left/right arrows) and "Vertical" (W/S, up/down), -1..1.
  float getAxis(const std::string& axis) const;
  // Key names: "Space", "W", "A", "S", "D", "Left", "Right", "Up", "Down", "Escape", "F1".
  bool getKey(const std::string& name) const;
  bool getKeyDown(const std::string& name) const;
  // True in the frame the first touch began (touchCount() > 0 and phase Began).
  bool touchBegan() const { return touchActive_ && touch_.phase == TouchPhase::Began; }

 private:
  // Fed state.
  bool fedDown_ = false;
  bool pressedSinceFrame_ = false;   // a down arrived since the last frame
  bool releasedSinceFrame_ = false;  // an up arrived since the last frame
  Vec2 fedPointer_;
  std::unordered_set<std::string> fedKeys_;
  // Frame state.
  bool touchActive_ = false;
  bool wasDown_ = false;
  Touch touch_;
  Vec2 pointer_;
  Vec2 lastPointer_;
  std::unordered_set<std::string> keys_;
  std::unordered_set<std::string> keysDown_;
};

}  // namespace haul
