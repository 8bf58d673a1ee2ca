// Reading and writing fields of components that live in other game folders
// (the car's CarType, the coin counter's StarCoinManager) through their type
// descriptions, so that this folder depends on their field names only and
// not on their headers. A missing component or field reads as the fallback
// and ignores writes.
#pragma once

#include <string_view>

#include "platform/object/component_type.h"

namespace haul {

// A component type looked up by name once; empty until it is registered.
class DescribedType {
 public:
  explicit DescribedType(std::string_view name) : name_(name) {}
  const ComponentType* type() const;
  // The first live component of this type on `o` (nullptr when none).
  Component* on(const SceneObject& o) const;

 private:
  std::string_view name_;
  mutable const ComponentType* type_ = nullptr;
};

// A field of a described type, its description looked up once: for fields
// read every frame on many objects.
class DescribedField {
 public:
  DescribedField(const DescribedType& type, std::string_view name) : type_(type), name_(name) {}
  // `c` must be a component of this field's type (or nullptr).
  bool readBool(const Component* c, bool fallback = false) const;
  // The field's storage in `c`, for a caller that keeps it and reads it
  // every frame while `c` lives; nullptr when `c` is null or the field is no
  // bool (readBool's fallback then).
  const bool* boolIn(const Component* c) const;

 private:
  const FieldDesc* desc() const;
  const DescribedType& type_;
  std::string_view name_;
  mutable const FieldDesc* desc_ = nullptr;
};

bool readBoolField(const Component* c, std::string_view field, bool fallback = false);
int readIntField(const Component* c, std::string_view field, int fallback = 0);
void writeIntField(Component* c, std::string_view field, int value);
// An object or component reference field: the object it names in `c`'s
// scene (by file id, then by name), or nullptr.
SceneObject* readObjectField(const Component* c, std::string_view field);

}  // namespace haul
