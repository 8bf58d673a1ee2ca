// Store values from the command line.
#include "app/store_setting.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace haul {

// Turns KEY=int:VALUE or KEY=float:VALUE text into a typed key and value, turns such a pair back
// into the same form, and writes parsed settings into a Store. The text is split at the first '='
// and then at the first ':' after it, so a key may hold ':' but not '='. On failure `out.key` may
// already be overwritten.
bool parseStoreSetting(const std::string& text, StoreSetting& out, std::string& problem) {
  auto eq = text.find('=');
  auto colon = eq == std::string::npos ? std::string::npos : text.find(':', eq);
  // An empty value must stop here: strtoll and strtof would leave `end` on the terminator and let
  // it pass as 0.
  if (eq == 0 || eq == std::string::npos || colon == std::string::npos || colon + 1 == text.size()) {
    problem = "takes KEY=int:VALUE or KEY=float:VALUE, not \"" + text + "\"";
    return false;
  }
  out.key = text.substr(0, eq);
  std::string kind = text.substr(eq + 1, colon - eq - 1);
  std::string value = text.substr(colon + 1);
  char* end = nullptr;
  // The conversions set errno on overflow but never clear it, so an old ERANGE would reject a good
  // value.
  errno = 0;
  if (kind == "int") {
    long long v = std::strtoll(value.c_str(), &end, 10);
    if (!end || *end || errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max()) {
      problem = out.key + ": \"" + value + "\" is not a 32-bit whole number";
      return false;
    }
    out.value = {StoreValue::Kind::Int, static_cast<int32_t>(v), 0};
  } else if (kind == "float") {
    float v = std::strtof(value.c_str(), &end);
    // strtof also accepts words such as "inf" and "nan", which isfinite turns away.
    if (!end || *end || errno == ERANGE || !std::isfinite(v)) {
      problem = out.key + ": \"" + value + "\" is not a finite number";
      return false;
    }
    out.value = {StoreValue::Kind::Float, 0, v};
  } else {
    problem = out.key + ": the kind is int or float, not \"" + kind + "\"";
    return false;
  }
  return true;
}

std::string formatStoreSetting(const std::string& key, const StoreValue& value) {
  if (value.kind == StoreValue::Kind::Int) return key + "=int:" + std::to_string(value.i);
  char buf[32];
  // Nine significant digits are enough to recover any float: 0.1f is written as 0.100000001.
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value.f));
  return key + "=float:" + buf;
}

void applyStoreSettings(const std::vector<StoreSetting>& settings, Store& store) {
  for (const StoreSetting& s : settings) {
    if (s.value.kind == StoreValue::Kind::Int)
      store.setInt(s.key, s.value.i);
    else
      store.setFloat(s.key, s.value.f);
  }
}

}  // namespace haul
