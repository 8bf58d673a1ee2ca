// The list of on-load entries.
#include "platform/frame/app_module.h"

#include <algorithm>

namespace haul {
namespace {

// Keeps one list of on-load entries, ignoring null and repeated ones. Being a function-local
// static, it is constructed on first use, even during static initialisation.
std::vector<OnLoadEntry>& entries() {
  static std::vector<OnLoadEntry> list;
  return list;
}

}  // namespace

void registerOnLoadEntry(OnLoadEntry entry) {
  auto& list = entries();
  if (entry && std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

const std::vector<OnLoadEntry>& onLoadEntries() {
  return entries();
}

}  // namespace haul
