// Turns fed pointer and key state into per-frame touch phases.
#include "platform/input/input.h"

#include <vector>

namespace haul {

// Collects pointer and key changes as they are fed and turns them, once per beginFrame, into one
// touch phase plus held and newly pressed keys. The setters change only the fed state and the
// flags for presses and releases between frames; the getters read the frame state, so a change fed
// after beginFrame shows in the next frame.
void Input::setPointerDown(bool down) {
  if (down && !fedDown_) pressedSinceFrame_ = true;
  if (!down && fedDown_) releasedSinceFrame_ = true;
  bool changed = down != fedDown_;
  fedDown_ = down;
  if (changed && onFeed) onFeed({down ? InputFeed::Kind::PointerDown : InputFeed::Kind::PointerUp, fedPointer_, {}});
}

void Input::setPointerPosition(Vec2 pos) {
  bool changed = pos.x != fedPointer_.x || pos.y != fedPointer_.y;
  fedPointer_ = pos;
  if (changed && onFeed) onFeed({InputFeed::Kind::PointerMove, pos, {}});
}

void Input::setKey(const std::string& name, bool down) {
  // The results of insert and erase tell whether the set changed, so a repeated key down is not
  // reported.
  bool changed = down ? fedKeys_.insert(name).second : fedKeys_.erase(name) > 0;
  if (changed && onFeed) onFeed({down ? InputFeed::Kind::KeyDown : InputFeed::Kind::KeyUp, fedPointer_, name});
}

void Input::releaseAll() {
  setPointerDown(false);
  // The names are copied first because setKey erases from fedKeys_, which would invalidate a loop
  // over it.
  std::vector<std::string> held(fedKeys_.begin(), fedKeys_.end());
  for (const std::string& k : held) setKey(k, false);
}

void Input::beginFrame() {
  pointer_ = fedPointer_;
  // A touch that ended last frame is gone now.
  if (touchActive_ && (touch_.phase == TouchPhase::Ended || touch_.phase == TouchPhase::Canceled)) touchActive_ = false;

  if (!touchActive_) {
    if (fedDown_ || pressedSinceFrame_) {
      // A new touch. A tap that went down and up between two frames still
      // begins now and ends next frame, so no tap is lost.
      touchActive_ = true;
      touch_.phase = TouchPhase::Began;
      touch_.position = pointer_;
      touch_.deltaPosition = {};
      lastPointer_ = pointer_;
      wasDown_ = fedDown_;
      if (!fedDown_)
        releasedSinceFrame_ = true;  // keep the pending up for next frame
      else
        releasedSinceFrame_ = false;
    }
  } else {
    Vec2 d = pointer_ - lastPointer_;
    touch_.deltaPosition = d;
    touch_.position = pointer_;
    lastPointer_ = pointer_;
    // An up followed by a down between two frames still ends the touch here; the next frame finds
    // fedDown_ set and begins a new one.
    if (!fedDown_ || releasedSinceFrame_) {
      touch_.phase = TouchPhase::Ended;
      releasedSinceFrame_ = false;
    } else if (d.x != 0 || d.y != 0) {
      touch_.phase = TouchPhase::Moved;
    } else {
      touch_.phase = TouchPhase::Stationary;
    }
  }
  pressedSinceFrame_ = false;

  keysDown_.clear();
  // keys_ still holds the previous frame's keys here, so it must be replaced only after this loop.
  for (const auto& k : fedKeys_)
    if (!keys_.count(k)) keysDown_.insert(k);
  keys_ = fedKeys_;
}

// The index is ignored, and the last touch's data stays readable after it has gone.
const Touch& Input::getTouch(int) const {
  return touch_;
}

float Input::getAxis(const std::string& axis) const {
  // Opposite keys cancel to 0, D and Right together still give 1, and an unknown axis gives 0.
  float v = 0;
  if (axis == "Horizontal") {
    if (getKey("D") || getKey("Right")) v += 1;
    if (getKey("A") || getKey("Left")) v -= 1;
  } else if (axis == "Vertical") {
    if (getKey("W") || getKey("Up")) v += 1;
    if (getKey("S") || getKey("Down")) v -= 1;
  }
  return v;
}

bool Input::getKey(const std::string& name) const {
  return keys_.count(name) > 0;
}
bool Input::getKeyDown(const std::string& name) const {
  return keysDown_.count(name) > 0;
}

}  // namespace haul
