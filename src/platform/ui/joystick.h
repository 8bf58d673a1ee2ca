// An on-screen stick of the dynamic kind: its pad appears where the finger
// goes down, the knob follows the finger within a radius, and both hide on
// release. Gives the deflection as Horizontal() / Vertical() in -1..1.
//
// Set-up: the component sits on an interface element (an object with a
// RectNode under a Canvas). Its rectangle is the stick's area; `zone`, when
// set, is a further element whose rectangle also starts the stick (a whole
// half of the screen, say). Without a RectNode and a zone the whole screen
// is the area. `pad` and `knob` are interface elements with a RectNode and
// an Image (drawn like any other element); the knob is usually a child of
// the pad.
//
// Contract:
// - Reads touch 0 in its frame update (frame step 3). A drag starts in the
//   frame touch 0 begins inside the area or zone, unless it begins on a
//   button that is not part of the stick; it follows that touch until it
//   ends. Other touches are ignored.
// - Horizontal(), Vertical() and isDragging() may be read at any time from
//   the frame loop; they hold what the stick's last update saw (so a
//   component updated before the stick in a frame reads the last frame's
//   deflection). The deflection is 0 inside the dead zone and never longer
//   than 1; outside the dead zone it is the finger's offset from the pad
//   centre divided by `radius` (not rescaled).
// - Pointer handlers for components built on the stick run inside its
//   update, after the deflection is set: onPointerDown when a drag starts,
//   onDrag in every later frame the finger moved, onPointerUp when it ends.
//   A drag also ends (with onPointerUp) when the stick is disabled or its
//   object deactivated.
// - Fields may be changed between frames; `radius` <= 0 reads as no deflection.
#pragma once

#include "platform/math/math.h"
#include "platform/object/component_type.h"

namespace haul {

class DynamicJoystick : public Component {
  HAUL_COMPONENT(DynamicJoystick)
 public:
  Handle<SceneObject> pad;
  Handle<SceneObject> knob;
  Handle<SceneObject> zone;
  float radius = 120;     // knob travel in reference pixels
  float deadZone = 0.1f;  // deflection length under which the stick reads 0

  float Horizontal() const { return input_.x; }
  float Vertical() const { return input_.y; }
  Vec2 Direction() const { return input_; }
  bool isDragging() const { return dragging_; }

  void start() override;
  void update() override;
  void onDisable() override;

 protected:
  virtual void onPointerDown() {}
  virtual void onDrag() {}
  virtual void onPointerUp() {}

 private:
  bool startsDrag(Vec2 p) const;
  void follow(Vec2 p);
  void release();
  void showPad(bool on);

  bool dragging_ = false;
  Vec2 centre_;
  Vec2 input_;
};

}  // namespace haul
