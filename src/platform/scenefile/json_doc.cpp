// The compact JSON document: its arena, the fast reader and the bridges to
// and from nlohmann's values.
#include "platform/scenefile/json_doc.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace haul {

JsonDoc::JsonDoc() = default;
JsonDoc::~JsonDoc() = default;

void JsonDoc::clear() {
  blocks_.clear();
  cursor_ = nullptr;
  left_ = 0;
  nextBlock_ = 4096;
  arenaUsed_ = 0;
  root_ = JsonValue();
}

void* JsonDoc::allocate(size_t bytes) {
  bytes = (bytes + 15) & ~size_t{15};  // values hold doubles and pointers
  if (bytes > left_) {
    size_t size = std::max(bytes, nextBlock_);
    nextBlock_ = std::max<size_t>(nextBlock_, std::min<size_t>(nextBlock_ * 2, size_t{1} << 20));
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));  // every byte is written before it is read
    cursor_ = blocks_.back().get();
    left_ = size;
  }
  void* p = cursor_;
  cursor_ += bytes;
  left_ -= bytes;
  arenaUsed_ += bytes;
  return p;
}

const JsonValue* JsonValue::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  const Member* lo = u_.mems;
  const Member* hi = u_.mems + size_;
  // Scene objects have a handful of keys: a short scan beats the search.
  if (size_ <= 8) {
    for (const Member* m = lo; m != hi; ++m)
      if (m->key == key) return &m->value;
    return nullptr;
  }
  const Member* at = std::lower_bound(lo, hi, key, [](const Member& m, std::string_view k) { return m.key < k; });
  return at != hi && at->key == key ? &at->value : nullptr;
}

nlohmann::json JsonValue::toJson() const {
  switch (kind_) {
    case Kind::Null:
      return nullptr;
    case Kind::Boolean:
      return u_.b;
    case Kind::Integer:
      return u_.i;
    case Kind::Unsigned:
      return u_.u;
    case Kind::Float:
      return u_.d;
    case Kind::String:
      return std::string(u_.s, size_);
    case Kind::Array: {
      nlohmann::json a = nlohmann::json::array();
      a.get_ref<nlohmann::json::array_t&>().reserve(size_);
      for (uint32_t k = 0; k < size_; ++k) a.push_back(u_.elems[k].toJson());
      return a;
    }
    case Kind::Object: {
      nlohmann::json o = nlohmann::json::object();
      for (uint32_t k = 0; k < size_; ++k) o[std::string(u_.mems[k].key)] = u_.mems[k].value.toJson();
      return o;
    }
  }
  return nullptr;
}

// Builds values in a document's arena: containers collect their parts on
// scratch stacks and move them into the arena when they close.
class JsonBuilder {
 public:
  explicit JsonBuilder(JsonDoc& doc) : doc_(doc) {}

  const char* copyString(std::string_view s) {
    char* p = static_cast<char*>(doc_.allocate(s.size() + 1));
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    return p;
  }
  static JsonValue makeString(const char* s, size_t n) {
    JsonValue v;
    v.kind_ = JsonValue::Kind::String;
    v.u_.s = s;
    v.size_ = static_cast<uint32_t>(n);
    return v;
  }
  JsonValue closeArray(size_t start) {
    JsonValue v;
    v.kind_ = JsonValue::Kind::Array;
    const size_t n = values_.size() - start;
    v.size_ = static_cast<uint32_t>(n);
    if (n) {
      auto* elems = static_cast<JsonValue*>(doc_.allocate(n * sizeof(JsonValue)));
      std::copy(values_.begin() + static_cast<std::ptrdiff_t>(start), values_.end(), elems);
      v.u_.elems = elems;
    }
    values_.resize(start);
    return v;
  }
  // Sorted by key; of equal keys the last read stays (as nlohmann keeps it).
  JsonValue closeObject(size_t start) {
    auto first = members_.begin() + static_cast<std::ptrdiff_t>(start);
    auto byKey = [](const JsonValue::Member& a, const JsonValue::Member& b) { return a.key < b.key; };
    // Most objects come with their keys in order and none twice (files
    // written by our tools are): one look at each neighbour then suffices.
    if (std::adjacent_find(first, members_.end(), [&](const auto& a, const auto& b) { return !byKey(a, b); }) ==
        members_.end())
      return placeObject(start);
    // Objects are small and mostly written in key order: a stable insertion
    // sort is linear then and needs no buffer.
    if (members_.end() - first <= 32) {
      for (auto it = first + (first != members_.end() ? 1 : 0); it != members_.end(); ++it)
        for (auto at = it; at != first && byKey(*at, *(at - 1)); --at) std::iter_swap(at, at - 1);
    } else {
      std::stable_sort(first, members_.end(), byKey);
    }
    auto out = first;
    for (auto it = first; it != members_.end(); ++it) {
      if (it + 1 != members_.end() && (it + 1)->key == it->key) continue;
      *out++ = *it;
    }
    members_.erase(out, members_.end());
    return placeObject(start);
  }
  // The members from `start` on, in order, into the arena as one object.
  JsonValue placeObject(size_t start) {
    JsonValue v;
    v.kind_ = JsonValue::Kind::Object;
    const size_t n = members_.size() - start;
    v.size_ = static_cast<uint32_t>(n);
    if (n) {
      auto* mems = static_cast<JsonValue::Member*>(doc_.allocate(n * sizeof(JsonValue::Member)));
      std::copy(members_.begin() + static_cast<std::ptrdiff_t>(start), members_.end(), mems);
      v.u_.mems = mems;
    }
    members_.resize(start);
    return v;
  }

  // nlohmann's value -> ours.
  JsonValue fromJson(const nlohmann::json& j) {
    JsonValue v;
    switch (j.type()) {
      case nlohmann::json::value_t::boolean:
        v.kind_ = JsonValue::Kind::Boolean;
        v.u_.b = j.get<bool>();
        return v;
      case nlohmann::json::value_t::number_integer:
        v.kind_ = JsonValue::Kind::Integer;
        v.u_.i = j.get<int64_t>();
        return v;
      case nlohmann::json::value_t::number_unsigned:
        v.kind_ = JsonValue::Kind::Unsigned;
        v.u_.u = j.get<uint64_t>();
        return v;
      case nlohmann::json::value_t::number_float:
        v.kind_ = JsonValue::Kind::Float;
        v.u_.d = j.get<double>();
        return v;
      case nlohmann::json::value_t::string: {
        const auto& s = j.get_ref<const std::string&>();
        return makeString(copyString(s), s.size());
      }
      case nlohmann::json::value_t::array: {
        size_t start = values_.size();
        for (const auto& e : j) {
          JsonValue ev = fromJson(e);
          values_.push_back(ev);
        }
        return closeArray(start);
      }
      case nlohmann::json::value_t::object: {
        size_t start = members_.size();
        for (const auto& [k, e] : j.items()) {
          JsonValue ev = fromJson(e);
          members_.push_back({copyKey(k), ev});
        }
        return closeObject(start);
      }
      default:  // null, and binary (which text never gives)
        return v;
    }
  }
  std::string_view copyKey(const std::string& k) { return {copyString(k), k.size()}; }

  // ---- the fast reader ----
  bool parse(const std::string& text, int maxDepth, JsonValue& out) {
    p_ = text.data();
    end_ = text.data() + text.size();
    maxDepth_ = maxDepth;
    skipSpace();
    if (!value(out, 0)) return false;
    skipSpace();
    return p_ == end_;
  }

 private:
  // Every JSON space is at most ' ': one test stops at anything else (the
  // most common case), and the four kinds are told apart only below it.
  // Indented files put a run of spaces after each line break: such a run is
  // passed eight bytes at a time.
  void skipSpace() {
    while (p_ != end_ && static_cast<unsigned char>(*p_) <= ' ') {
      const char c = *p_;
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++p_;
      if constexpr (std::endian::native == std::endian::little) {
        while (end_ - p_ >= 8) {
          uint64_t w = 0;
          std::memcpy(&w, p_, 8);
          if (const uint64_t other = w ^ 0x2020202020202020ull) {
            p_ += std::countr_zero(other) / 8;
            break;
          }
          p_ += 8;
        }
      }
    }
  }
  bool literal(const char* word, size_t n) {
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  bool value(JsonValue& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"':
        return string(out);
      case 't':
        out = JsonValue();
        out.kind_ = JsonValue::Kind::Boolean;
        out.u_.b = true;
        return literal("true", 4);
      case 'f':
        out = JsonValue();
        out.kind_ = JsonValue::Kind::Boolean;
        out.u_.b = false;
        return literal("false", 5);
      case 'n':
        out = JsonValue();
        return literal("null", 4);
      default:
        return number(out);
    }
  }

  bool array(JsonValue& out, int depth) {
    if (depth > maxDepth_) return false;
    ++p_;  // [
    size_t start = values_.size();
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      out = closeArray(start);
      return true;
    }
    for (;;) {
      skipSpace();
      JsonValue v;
      if (!value(v, depth)) return false;
      values_.push_back(v);
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != ']') return false;
      ++p_;
      out = closeArray(start);
      return true;
    }
  }

  bool object(JsonValue& out, int depth) {
    if (depth > maxDepth_) return false;
    ++p_;  // {
    size_t start = members_.size();
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      out = closeObject(start);
      return true;
    }
    for (;;) {
      skipSpace();
      if (p_ == end_ || *p_ != '"') return false;
      JsonValue key;
      if (!string(key)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      JsonValue v;
      if (!value(v, depth)) return false;
      members_.push_back({key.string(), v});
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != '}') return false;
      ++p_;
      out = closeObject(start);
      return true;
    }
  }

  // Bytes of one UTF-8 sequence starting at p (RFC 3629, as nlohmann checks
  // it), or 0 when it is not one.
  size_t utf8Length(const unsigned char* p, const unsigned char* e) const {
    auto in = [&](size_t k, unsigned lo, unsigned hi) { return p + k < e && p[k] >= lo && p[k] <= hi; };
    unsigned c = p[0];
    if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
  }

  // The bytes of `w` that need a look of their own: a quote, a backslash, a
  // control character or part of a UTF-8 sequence. The lowest flagged byte
  // is always one of them (a byte above it may be flagged wrongly, through a
  // borrow, and is looked at again anyway).
  static uint64_t specialBytes(uint64_t w) {
    constexpr uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    auto zeroBytes = [](uint64_t x) { return (x - ones) & ~x & high; };
    const uint64_t below20 = (w - ones * 0x20) & ~w & high;
    return zeroBytes(w ^ (ones * uint64_t{'"'})) | zeroBytes(w ^ (ones * uint64_t{'\\'})) | below20 | (w & high);
  }
  // Moves over plain bytes eight at a time: most strings in a file are
  // short names and ids, and the step below would test each byte four times.
  void skipPlainBytes() {
    if constexpr (std::endian::native == std::endian::little) {
      while (end_ - p_ >= 8) {
        uint64_t w = 0;
        std::memcpy(&w, p_, 8);
        if (const uint64_t m = specialBytes(w)) {
          p_ += std::countr_zero(m) / 8;
          return;
        }
        p_ += 8;
      }
    }
  }

  bool string(JsonValue& out) {
    ++p_;  // "
    const char* start = p_;
    bool escaped = false;
    while (true) {
      skipPlainBytes();
      if (p_ == end_) return false;
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (p_ + 1 == end_) return false;
        char e = p_[1];
        if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't')
          return false;  // \u and anything else: left to nlohmann
        escaped = true;
        p_ += 2;
        continue;
      }
      if (c >= 0x80) {
        size_t n = utf8Length(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
        if (n == 0) return false;
        p_ += n;
        continue;
      }
      ++p_;
    }
    const char* stop = p_;
    ++p_;  // "
    if (!escaped) {
      out = makeString(start, static_cast<size_t>(stop - start));
      return true;
    }
    scratch_.clear();
    for (const char* q = start; q != stop; ++q) {
      if (*q != '\\') {
        scratch_ += *q;
        continue;
      }
      ++q;
      switch (*q) {
        case 'b':
          scratch_ += '\b';
          break;
        case 'f':
          scratch_ += '\f';
          break;
        case 'n':
          scratch_ += '\n';
          break;
        case 'r':
          scratch_ += '\r';
          break;
        case 't':
          scratch_ += '\t';
          break;
        default:  // " \ /
          scratch_ += *q;
      }
    }
    out = makeString(copyString(scratch_), scratch_.size());
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(JsonValue& out) {
    const char* start = p_;
    bool negative = false;
    if (p_ != end_ && *p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_ || !digit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    bool isFloat = false;
    if (p_ != end_ && *p_ == '.') {
      isFloat = true;
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      isFloat = true;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    out = JsonValue();
    if (!isFloat) {
      if (negative) {
        int64_t x = 0;
        auto r = std::from_chars(start, p_, x);
        if (r.ec != std::errc() || r.ptr != p_) return false;  // beyond 64 bits: a double, left to nlohmann
        out.kind_ = JsonValue::Kind::Integer;
        out.u_.i = x;
      } else {
        uint64_t x = 0;
        auto r = std::from_chars(start, p_, x);
        if (r.ec != std::errc() || r.ptr != p_) return false;
        out.kind_ = JsonValue::Kind::Unsigned;
        out.u_.u = x;
      }
      return true;
    }
    double d = 0;
    auto r = std::from_chars(start, p_, d);
    // Out of range either way (overflow is an error, underflow rounds): left to nlohmann.
    if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(d)) return false;
    out.kind_ = JsonValue::Kind::Float;
    out.u_.d = d;
    return true;
  }

  JsonDoc& doc_;
  std::vector<JsonValue> values_;
  std::vector<JsonValue::Member> members_;
  std::string scratch_;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  int maxDepth_ = 0;
};

bool JsonDoc::parseFast(std::string text, int maxDepth) {
  clear();
  text_ = std::move(text);
  // Scene text makes about as many arena bytes as it has: one block then.
  nextBlock_ = std::max<size_t>(nextBlock_, text_.size());
  JsonBuilder b(*this);
  JsonValue root;
  if (!b.parse(text_, maxDepth, root)) {
    clear();
    return false;
  }
  root_ = root;
  return true;
}

void JsonDoc::adopt(const nlohmann::json& j) {
  clear();
  JsonBuilder b(*this);
  root_ = b.fromJson(j);
}

}  // namespace haul
