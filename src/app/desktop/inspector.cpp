// Scene tree, component fields, store keys and frame timings in ImGui.
#include "app/desktop/inspector.h"

#include <imgui.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/frame/engine.h"
#include "platform/object/component_type.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"

namespace haul {
namespace {

// Inspector::draw builds the debug windows anew each frame from the live engine, and edits go
// straight back into the objects and the store. A click in the scene tree keeps a slot and
// generation, which the same call then resolves to fill the object window. There fieldWidget turns
// each component field into JSON, offers a widget for it and loads a changed value through the
// field's description. NoRefs is the resolver that such a load needs; it tries the file id first
// and then the name. A level pick is only noted for the caller to take.
struct NoRefs : RefResolver {
  Scene* scene = nullptr;
  SceneObject* resolveObject(const std::string& id, std::string& p) override {
    SceneObject* o = scene ? scene->findByFileId(id) : nullptr;
    if (!o && scene) o = scene->findByName(id);
    if (!o) p = "no object \"" + id + "\"";
    return o;
  }
};

// One field as an editable widget; values go back through the description.
void fieldWidget(Component& c, const FieldDesc& f, Scene& scene) {
  // The widget is chosen by the described type and the JSON type together. A value that does not
  // match its description falls through to the read-only text at the end, where a typed get would
  // have thrown.
  Json v = f.toJson(c);
  ImGui::PushID(f.name.c_str());
  NoRefs refs;
  refs.scene = &scene;
  bool changed = false;
  if (f.typeName == "int" && v.is_number_integer()) {
    int x = v.get<int>();
    // The comma puts both assignments under the if, so changed is set only when the widget reports
    // an edit.
    if (ImGui::DragInt(f.name.c_str(), &x)) v = x, changed = true;
  } else if (f.typeName == "float" && v.is_number()) {
    float x = v.get<float>();
    if (ImGui::DragFloat(f.name.c_str(), &x, 0.05f)) v = x, changed = true;
  } else if (f.typeName == "bool" && v.is_boolean()) {
    bool x = v.get<bool>();
    if (ImGui::Checkbox(f.name.c_str(), &x)) v = x, changed = true;
  } else if (f.typeName == "vec3" && v.is_array()) {
    float x[3] = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    if (ImGui::DragFloat3(f.name.c_str(), x, 0.05f)) v = Json::array({x[0], x[1], x[2]}), changed = true;
  } else if (f.typeName == "color" && v.is_array()) {
    float x[4] = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    if (ImGui::ColorEdit4(f.name.c_str(), x)) v = Json::array({x[0], x[1], x[2], x[3]}), changed = true;
  } else if (f.typeName == "string" && v.is_string()) {
    // InputText edits a fixed buffer in place, so the text is limited to 255 bytes plus the
    // terminator.
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", v.get<std::string>().c_str());
    if (ImGui::InputText(f.name.c_str(), buf, sizeof buf)) v = std::string(buf), changed = true;
  } else if (f.typeName == "enum" && !f.enumNames.empty()) {
    // A value that is not a string, or names no known entry, shows the first entry. The field
    // itself stays as it is until something is picked.
    int cur = 0;
    if (v.is_string())
      for (size_t i = 0; i < f.enumNames.size(); ++i)
        if (f.enumNames[i] == v.get<std::string>()) cur = static_cast<int>(i);
    if (ImGui::BeginCombo(f.name.c_str(), f.enumNames[static_cast<size_t>(cur)].c_str())) {
      for (size_t i = 0; i < f.enumNames.size(); ++i)
        if (ImGui::Selectable(f.enumNames[i].c_str(), static_cast<int>(i) == cur)) v = f.enumNames[i], changed = true;
      // ImGui wants EndCombo only when BeginCombo returned true, unlike Begin and End.
      ImGui::EndCombo();
    }
  } else {
    ImGui::TextDisabled("%s: %s", f.name.c_str(), v.dump().c_str());
  }
  // Loading only after an edit keeps fields that are merely on display from being rewritten each
  // frame.
  if (changed) f.load(c, v, refs);
  ImGui::PopID();
}

}  // namespace

void Inspector::draw(Engine& engine, float frameMs, float drawMs) {
  // Recorded even while closed, so the graph is already filled when the inspector opens. After the
  // step below, historyAt_ is the oldest sample, which is where PlotLines starts.
  history_[historyAt_] = frameMs;
  historyAt_ = (historyAt_ + 1) % 120;
  // Emptied before the early return; otherwise a closed inspector would go on claiming clicks
  // where its windows used to be.
  rects_.clear();
  if (!open_) return;
  Scene* scene = engine.activeScene();
  // Reads the current ImGui window, so it has to run between Begin and End. It is called even when
  // Begin returns false, because a collapsed window still has a title bar to click.
  auto keepRect = [&] {
    ImVec2 p = ImGui::GetWindowPos(), z = ImGui::GetWindowSize();
    rects_.push_back({p.x, p.y, z.x, z.y});
  };

  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(330, 420), ImGuiCond_FirstUseEver);
  bool shown = ImGui::Begin("Scene");
  keepRect();
  if (shown) {
    ImGui::Text("%s (build index %d)", scene ? scene->name().c_str() : "-", scene ? scene->buildIndex() : -1);
    ImGui::Text("frame %.2f ms, draw %.2f ms", frameMs, drawMs);
    ImGui::PlotLines("##frames", history_, 120, historyAt_, nullptr, 0, 33, ImVec2(-1, 40));
    // Any scene of the build list, started as a launch at it would be.
    if (ImGui::CollapsingHeader("Levels", ImGuiTreeNodeFlags_DefaultOpen)) {
      const std::vector<std::string>& names = engine.scenes().game().scenes;
      for (size_t i = 0; i < names.size(); ++i) {
        int index = static_cast<int>(i);
        ImGui::PushID(index);
        bool current = scene && scene->buildIndex() == index;
        char label[160];
        std::snprintf(label, sizeof label, "%2d  %s", index, names[i].c_str());
        if (ImGui::Selectable(label, current)) levelRequest_ = index;
        ImGui::PopID();
      }
    }
    ImGui::Separator();
    if (scene) {
      // A std::function rather than auto, because the lambda calls itself for the children.
      std::function<void(SceneObject&)> tree = [&](SceneObject& o) {
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow;
        if (o.node().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
        // Both numbers must match, so an object that reuses the slot under another generation is
        // not shown as selected.
        if (o.handleSlot() == selectedSlot_ && o.handleGeneration() == selectedGen_)
          flags |= ImGuiTreeNodeFlags_Selected;
        if (!o.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.5f, 0.5f, 0.5f, 1));
        // The object's address is the ImGui id, which keeps objects of the same name apart.
        bool openNode = ImGui::TreeNodeEx(&o, flags, "%s", o.name().c_str());
        if (!o.activeInHierarchy()) ImGui::PopStyleColor();
        // Refers to the last item submitted, so it must come before the children are drawn.
        if (ImGui::IsItemClicked()) {
          selectedSlot_ = o.handleSlot();
          selectedGen_ = o.handleGeneration();
        }
        if (openNode) {
          for (Node* ch : o.node().children()) tree(ch->object());
          ImGui::TreePop();
        }
      };
      for (SceneObject* r : scene->roots()) tree(*r);
    }
  }
  // End is due whatever Begin returned.
  ImGui::End();

  // Generation 0 means nothing is selected. Only scene objects are ever stored in the selection,
  // which makes the downcast valid.
  auto* selected = static_cast<SceneObject*>(selectedGen_ ? Object::resolve(selectedSlot_, selectedGen_) : nullptr);
  if (selected && scene) {
    ImGui::SetNextWindowPos(ImVec2(8, 436), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(330, 380), ImGuiCond_FirstUseEver);
    bool objectShown = ImGui::Begin("Object");
    keepRect();
    if (objectShown) {
      ImGui::PushItemWidth(150);
      bool active = selected->activeSelf();
      if (ImGui::Checkbox("active", &active)) selected->setActive(active);
      ImGui::SameLine();
      ImGui::Text("tag %s, layer %d", selected->tag().c_str(), selected->layer());
      Vec3 p = selected->node().localPosition();
      if (ImGui::DragFloat3("position", &p.x, 0.05f)) selected->node().setLocalPosition(p);
      for (auto& c : selected->components()) {
        if (ImGui::CollapsingHeader(c->type().name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
          // Scopes the widgets below by component, so equal field names in two components do not
          // share an id.
          ImGui::PushID(c.get());
          for (auto& f : c->type().fields) fieldWidget(*c, f, *scene);
          for (auto& op : c->type().ops)
            if (op.argType.empty() && ImGui::SmallButton(op.name.c_str())) op.call(*c, Json());
          ImGui::PopID();
        }
      }
      ImGui::PopItemWidth();
    }
    ImGui::End();
  }

  ImGui::SetNextWindowPos(ImVec2(346, 8), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(260, 360), ImGuiCond_FirstUseEver);
  bool storeShown = ImGui::Begin("Store");
  keepRect();
  if (storeShown) {
    Store& st = engine.store();
    ImGui::PushItemWidth(100);
    for (auto& [key, v] : st.all()) {
      ImGui::PushID(key.c_str());
      if (v.kind == StoreValue::Kind::Int) {
        int x = v.i;
        if (ImGui::DragInt(key.c_str(), &x)) st.setInt(key, x);
      } else {
        float x = v.f;
        if (ImGui::DragFloat(key.c_str(), &x, 0.01f)) st.setFloat(key, x);
      }
      ImGui::PopID();
    }
    ImGui::PopItemWidth();
    ImGui::Separator();
    ImGui::InputText("key", newKey_, sizeof newKey_);
    ImGui::InputInt("value", &newInt_);
    // An empty key is ignored.
    if (ImGui::Button("set int") && newKey_[0]) st.setInt(newKey_, newInt_);
  }
  ImGui::End();
  (void)drawMs;
}

}  // namespace haul
