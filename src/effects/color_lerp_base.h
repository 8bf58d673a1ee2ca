// What both colour cyclers share: the fields, and one step of the colour and
// its progress toward the colour at `_index` (forwards while heating,
// backwards while cooling). The kinds differ in where the renderer comes
// from and in the cooling rate.
#pragma once

#include <vector>

#include "platform/object/component_type.h"
#include "platform/render/mesh_renderer.h"

namespace haul {

class ColorLerpBase : public Component {
 public:
  int _index = 0;             // the colour currently aimed at
  float _lerpTimeStatic = 0;  // cooling rate of ColorLerpTrailer, per second
  float _lerpTime = 0;        // heating rate (ColorLerp: also the cooling rate), per second
  bool isHeat = false;        // moving forwards through _colors
  bool isCool = false;        // moving backwards

  // Read-outs for watches and tests; the scene sets these through the description.
  MeshRenderer* meshRenderer() const { return _meshRenderer.get(); }
  const std::vector<Color>& colors() const { return _colors; }
  float changer() const { return _changer; }
  // The load-time rule both kinds share: a colour list to move through, and
  // an index that points into it.
  static void checkColours(const ColorLerpBase& c, CheckContext& ctx);

  void update() override;

 protected:
  // The rate the cooling branch uses.
  virtual float coolingRate() const = 0;

  template <class T>
  static void describeColorLerp(TypeBuilder<T>& t) {
    t.field("_meshRenderer", &T::_meshRenderer)
        .field("_colors", &T::_colors)
        .field("_index", &T::_index)
        .field("_changer", &T::_changer)
        .field("_lerpTimeStatic", &T::_lerpTimeStatic)
        .field("_lerpTime", &T::_lerpTime)
        .field("isHeat", &T::isHeat)
        .field("isCool", &T::isCool);
  }

  Handle<MeshRenderer> _meshRenderer;  // the renderer whose own colour changes
  std::vector<Color> _colors;          // the steps, index 0 first
  float _changer = 0;                  // progress toward the current colour, 0..1

 private:
  // One colour and progress update at rate r; true when the step is done.
  bool step(float r);
};

}  // namespace haul
