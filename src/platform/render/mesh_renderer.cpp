// Mesh renderers and world text labels.
#include "platform/render/mesh_renderer.h"

#include <cstring>

#include "platform/frame/engine.h"
#include "platform/render/draw_registry.h"

namespace haul {

HAUL_REGISTER_COMPONENT(MeshRenderer)
void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
  // Files and clones write the fields before the renderer is enabled, when
  // the draw list takes everything afresh.
  t.enumField("mesh", &MeshRenderer::mesh_, {"box", "cylinder", "sphere", "capsule", "plane", "quad"})
      .field("size", &MeshRenderer::size_)
      .field("centre", &MeshRenderer::centre_)
      .field("color", &MeshRenderer::color_);
}

Mat4 MeshRenderer::worldMatrix() const {
  return node().worldMatrix().timesScaleThenMove(centre_, size_);
}

void MeshRenderer::drawingChanged() {
  if (drawSlot >= 0) engine().drawRegistry().meshes.changed(drawSlot);
}
namespace {
// The same bits: a value equal by == (0 and -0) may still give another
// matrix, and the kept items hold the bits a fresh computation gives.
template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

// A write of the value already held changes nothing drawn (colour effects
// write every frame, often the colour they reached).
void MeshRenderer::setMesh(MeshKind mesh) {
  if (mesh == mesh_) return;
  mesh_ = mesh;
  drawingChanged();
}
void MeshRenderer::setSize(Vec3 size) {
  if (sameBits(size, size_)) return;
  size_ = size;
  drawingChanged();
}
void MeshRenderer::setCentre(Vec3 centre) {
  if (sameBits(centre, centre_)) return;
  centre_ = centre;
  drawingChanged();
}
void MeshRenderer::setColor(Color color) {
  if (sameBits(color, color_)) return;
  color_ = color;
  drawingChanged();
}

void MeshRenderer::onEnable() {
  engine().drawRegistry().meshes.add(this, node(), drawSlot);
}
void MeshRenderer::onDisable() {
  engine().drawRegistry().meshes.remove(drawSlot);
}
void WorldText::onEnable() {
  engine().drawRegistry().texts.add(this, drawSlot);
}
void WorldText::onDisable() {
  engine().drawRegistry().texts.remove(drawSlot);
}

HAUL_REGISTER_COMPONENT(WorldText)
void WorldText::describe(TypeBuilder<WorldText>& t) {
  t.field("text", &WorldText::text).field("color", &WorldText::color).field("size", &WorldText::size);
}

}  // namespace haul
