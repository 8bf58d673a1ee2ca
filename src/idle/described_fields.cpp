// Field access through component type descriptions.
#include "idle/described_fields.h"

#include <nlohmann/json.hpp>

#include "platform/object/scene.h"

namespace haul {

// Finds component types and fields by name and passes their values as JSON or by address.
// DescribedType and DescribedField keep a pointer once found and search again after a failure, so
// a type registered later is still picked up. The free functions instead look the field up by name
// at each call, in the component's own type. Bool and int access compares the declared type name
// before touching the value.
const ComponentType* DescribedType::type() const {
  if (!type_) type_ = ComponentRegistry::find(name_);
  return type_;
}

Component* DescribedType::on(const SceneObject& o) const {
  const ComponentType* t = type();
  return t ? o.getComponent(*t) : nullptr;
}

namespace {

const FieldDesc* fieldOf(const Component* c, std::string_view field) {
  return c ? c->type().field(field) : nullptr;
}

// Loading a field requires a resolver, but an int refers to no object, so this one only reports a
// problem.
class NoRefs : public RefResolver {
 public:
  SceneObject* resolveObject(const std::string&, std::string& problem) override {
    problem = "no references here";
    return nullptr;
  }
};

}  // namespace

const FieldDesc* DescribedField::desc() const {
  if (!desc_)
    if (const ComponentType* t = type_.type()) desc_ = t->field(name_);
  return desc_;
}

bool DescribedField::readBool(const Component* c, bool fallback) const {
  const FieldDesc* f = c ? desc() : nullptr;
  if (!f || f->typeName != "bool") return fallback;
  return f->toJson(*c).get<bool>();
}

const bool* DescribedField::boolIn(const Component* c) const {
  const FieldDesc* f = c ? desc() : nullptr;
  if (!f || f->typeName != "bool") return nullptr;
  return static_cast<const bool*>(f->address(*c));
}

bool readBoolField(const Component* c, std::string_view field, bool fallback) {
  const FieldDesc* f = fieldOf(c, field);
  if (!f || f->typeName != "bool") return fallback;
  return f->toJson(*c).get<bool>();
}

int readIntField(const Component* c, std::string_view field, int fallback) {
  const FieldDesc* f = fieldOf(c, field);
  if (!f || f->typeName != "int") return fallback;
  return f->toJson(*c).get<int>();
}

void writeIntField(Component* c, std::string_view field, int value) {
  const FieldDesc* f = fieldOf(c, field);
  if (!f || f->typeName != "int") return;
  NoRefs none;
  f->load(*c, Json(value), none);
}

// Any field whose JSON form is a string is accepted. The file id is tried first, so an object's
// name counts only when no id matches.
SceneObject* readObjectField(const Component* c, std::string_view field) {
  const FieldDesc* f = fieldOf(c, field);
  if (!f) return nullptr;
  Json id = f->toJson(*c);
  if (!id.is_string()) return nullptr;
  const std::string& s = id.get_ref<const std::string&>();
  SceneObject* o = c->scene().findByFileId(s);
  return o ? o : c->scene().findByName(s);
}

}  // namespace haul
