// Mesh renderers and world text labels.
#include "platform/render/mesh_renderer.h"

#include "platform/frame/engine.h"
#include "platform/render/draw_registry.h"

namespace haul {

HAUL_REGISTER_COMPONENT(MeshRenderer)
void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
  t.enumField("mesh", &MeshRenderer::mesh, {"box", "cylinder", "sphere", "capsule", "plane", "quad"})
      .field("size", &MeshRenderer::size)
      .field("centre", &MeshRenderer::centre)
      .field("color", &MeshRenderer::color);
}

Mat4 MeshRenderer::worldMatrix() const {
  return node().worldMatrix().timesScaleThenMove(centre, size);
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
