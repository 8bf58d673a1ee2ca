// Colour cycling through a list.
#include "effects/color_lerp_base.h"

#include <algorithm>

#include "platform/render/mesh_renderer.h"

namespace haul {

// Moves a renderer's colour toward one list entry at a time, and steps the index up while heating
// or down while cooling. checkColours reports an empty list or a bad index, and update tolerates
// both.
void ColorLerpBase::checkColours(const ColorLerpBase& c, CheckContext& ctx) {
  if (c._colors.empty()) {
    ctx.problem("_colors", "is empty; the colour cycle needs at least one colour");
    return;
  }
  if (c._index < 0 || static_cast<size_t>(c._index) >= c._colors.size())
    ctx.problem("_index", "is " + std::to_string(c._index) + "; it must index _colors (0 to " +
                              std::to_string(c._colors.size() - 1) + ")");
}

// Needs a non-empty list, which update ensures; otherwise last would be -1 and the clamp range
// invalid.
bool ColorLerpBase::step(float r) {
  const float f = clamp01(r * deltaTime());
  // An index outside the list (set by the scene) aims at the nearest end.
  const int last = static_cast<int>(_colors.size()) - 1;
  const Color& target = _colors[static_cast<size_t>(std::clamp(_index, 0, last))];
  if (MeshRenderer* mr = _meshRenderer.get()) mr->setColor(lerp(mr->color(), target, f));
  _changer = lerp(_changer, 1.0f, f);
  // Each step covers a fraction of what remains, so 1 is approached but hardly reached. With f =
  // 0.5 progress reads 0.5, 0.75, 0.875, 0.9375, and the fourth step is done.
  return _changer > 0.9f;
}

void ColorLerpBase::update() {
  if (_colors.empty()) return;  // nothing to aim at
  const int last = static_cast<int>(_colors.size()) - 1;
  if (isHeat && step(_lerpTime)) {
    _index += 1;
    _changer = 0;
    // Heating stays on the last colour instead of wrapping round.
    if (_index >= static_cast<int>(_colors.size())) _index = last;
  }
  if (isCool && step(coolingRate())) {
    _index = std::max(0, _index - 1);
    _changer = 0;
  }
}

}  // namespace haul
