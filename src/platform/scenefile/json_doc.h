// A parsed JSON document laid out for fast loading: one arena holds every
// value (16 bytes each) and every object's members, strings without escapes
// point into the document's own text, and dropping the document frees it all
// at once.
//
// The values are the ones nlohmann's parser gives for the same text: a
// non-negative integer is unsigned, a negative one signed, an integer beyond
// 64 bits a double; an object's members are sorted by key (bytewise), and of
// equal keys the last one wins. parseFast() reads the common forms itself and
// says false for anything else (and for every error); JsonDoc::parse() then
// lets nlohmann's parser decide, so that accepted text and error messages stay
// what they have always been.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace haul {

class JsonValue {
 public:
  enum class Kind : uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };
  struct Member;

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isBoolean() const { return kind_ == Kind::Boolean; }
  bool isNumber() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned || kind_ == Kind::Float; }
  // Integers of either sign (nlohmann's is_number_integer).
  bool isInteger() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned; }
  bool isUnsigned() const { return kind_ == Kind::Unsigned; }
  bool isString() const { return kind_ == Kind::String; }
  bool isArray() const { return kind_ == Kind::Array; }
  bool isObject() const { return kind_ == Kind::Object; }

  bool boolean() const { return u_.b; }
  // Numbers converted as nlohmann's get<T>() converts them.
  // A float outside the target's range (or NaN) gives 0 rather than an undefined cast.
  int64_t asInt64() const {
    if (kind_ == Kind::Float)
      return u_.d >= -9.2233720368547758e18 && u_.d < 9.2233720368547758e18 ? static_cast<int64_t>(u_.d) : 0;
    return kind_ == Kind::Unsigned ? static_cast<int64_t>(u_.u) : u_.i;
  }
  uint64_t asUint64() const {
    if (kind_ == Kind::Float) return u_.d > -1.0 && u_.d < 1.8446744073709552e19 ? static_cast<uint64_t>(u_.d) : 0;
    return kind_ == Kind::Unsigned ? u_.u : static_cast<uint64_t>(u_.i);
  }
  double asDouble() const {
    return kind_ == Kind::Float ? u_.d
                                : (kind_ == Kind::Unsigned ? static_cast<double>(u_.u) : static_cast<double>(u_.i));
  }
  std::string_view string() const { return {u_.s, size_}; }

  // Elements of an array, members of an object (0 for anything else).
  size_t size() const { return kind_ == Kind::Array || kind_ == Kind::Object ? size_ : 0; }
  const JsonValue& operator[](size_t i) const { return u_.elems[i]; }
  const JsonValue* begin() const { return kind_ == Kind::Array ? u_.elems : nullptr; }
  const JsonValue* end() const { return kind_ == Kind::Array ? u_.elems + size_ : nullptr; }
  // An object's members in key order; empty for anything else.
  const Member* membersBegin() const { return kind_ == Kind::Object ? u_.mems : nullptr; }
  const Member* membersEnd() const;
  // The member of an object with this key, or nullptr.
  const JsonValue* find(std::string_view key) const;

  nlohmann::json toJson() const;

 private:
  friend class JsonDoc;
  friend class JsonBuilder;
  Kind kind_ = Kind::Null;
  uint32_t size_ = 0;  // string bytes, array elements or object members
  union {
    bool b;
    int64_t i;
    uint64_t u;
    double d;
    const char* s;
    const JsonValue* elems;
    const Member* mems;
  } u_{};
};

struct JsonValue::Member {
  std::string_view key;
  JsonValue value;
};

inline const JsonValue::Member* JsonValue::membersEnd() const {
  return kind_ == Kind::Object ? u_.mems + size_ : nullptr;
}

// Iterates an object's members: for (auto& m : members(v)).
struct JsonMembers {
  const JsonValue::Member* b;
  const JsonValue::Member* e;
  const JsonValue::Member* begin() const { return b; }
  const JsonValue::Member* end() const { return e; }
};
inline JsonMembers members(const JsonValue& v) {
  return {v.membersBegin(), v.membersEnd()};
}

class JsonDoc {
 public:
  JsonDoc();
  ~JsonDoc();
  JsonDoc(const JsonDoc&) = delete;
  JsonDoc& operator=(const JsonDoc&) = delete;

  // The fast reader alone: true when it read the whole text as one JSON
  // value; false for errors and for forms it leaves to nlohmann (a byte
  // order mark, \u escapes, integers beyond 64 bits, numbers that over- or
  // underflow a double, nesting deeper than `maxDepth`).
  bool parseFast(std::string text, int maxDepth);
  // Takes over a document nlohmann has parsed (the text is kept).
  void adopt(const nlohmann::json& j);

  const JsonValue& root() const { return root_; }
  // The text last given to parseFast (kept when it said false).
  const std::string& text() const { return text_; }

  // Bytes held by the arena (for tests of the layout).
  size_t arenaBytes() const { return arenaUsed_; }

 private:
  friend class JsonBuilder;
  void* allocate(size_t bytes);
  void clear();

  std::string text_;  // strings without escapes point into it
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* cursor_ = nullptr;
  size_t left_ = 0;
  size_t nextBlock_ = 4096;
  size_t arenaUsed_ = 0;
  JsonValue root_;
};

}  // namespace haul
