// The process-wide store of parsed scene and prefab files.
#include "platform/scenefile/kept_docs.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/scenefile/json_doc.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/util/file_read.h"

namespace haul {
namespace {

// Keeps parsed documents by path, so that reading an unchanged file again costs a read and a text
// comparison but no parse. A read tries the caller's own document first, then the store, and
// parses last. The map, byte total and use counter are shared by all threads and touched only
// under the mutex. Documents are handed out as shared pointers, so one dropped from the store
// lives on while a caller holds it.
struct KeptDoc {
  std::shared_ptr<const JsonDoc> doc;
  size_t bytes = 0;
  uint64_t lastUse = 0;
};

struct KeptDocs {
  std::mutex mutex;
  std::unordered_map<std::string, KeptDoc> byPath;
  size_t bytes = 0;
  uint64_t uses = 0;

  // Drops the documents used longest ago until the store fits its bound.
  void trim() {
    // With 60 MiB kept, adding 10 MiB gives 70, so the oldest go until at most 64 remain. A
    // document larger than the bound is itself dropped, last of all.
    while (bytes > kKeptJsonDocBytes && !byPath.empty()) {
      auto oldest = byPath.begin();
      for (auto it = byPath.begin(); it != byPath.end(); ++it)
        if (it->second.lastUse < oldest->second.lastUse) oldest = it;
      bytes -= oldest->second.bytes;
      byPath.erase(oldest);
    }
  }
};

KeptDocs& keptDocs() {
  static KeptDocs* kept = new KeptDocs();  // lives for the whole process
  return *kept;
}

}  // namespace

std::shared_ptr<const JsonDoc> readKeptJsonDoc(const std::string& path, std::vector<std::string>& problems,
                                               const std::shared_ptr<const JsonDoc>& known) {
  std::string text, why;
  if (!readFileLimited(path, kMaxAssetFileBytes, text, why)) {
    problems.push_back(escapeForDisplay(path) + ": cannot be opened" + (why.empty() ? "" : " (" + why + ")"));
    return nullptr;
  }
  if (known && known->text() == text) return known;
  KeptDocs& kept = keptDocs();
  {
    std::lock_guard<std::mutex> lock(kept.mutex);
    auto it = kept.byPath.find(path);
    if (it != kept.byPath.end() && it->second.doc->text() == text) {
      it->second.lastUse = ++kept.uses;
      return it->second.doc;
    }
  }
  // Parsed without the lock, so other threads are not held up; two may parse the same file, and
  // the later one takes the slot.
  auto doc = std::make_shared<JsonDoc>();
  // A failed parse returns before the slot is touched, so the path's earlier document stays kept.
  if (!parseJsonDoc(std::move(text), path, *doc, problems)) return nullptr;
  std::lock_guard<std::mutex> lock(kept.mutex);
  KeptDoc& slot = kept.byPath[path];
  // A new slot counts 0 bytes; a replaced document's bytes must come off before its size is
  // overwritten.
  kept.bytes -= slot.bytes;
  slot.doc = doc;
  slot.bytes = doc->text().size() + doc->arenaBytes();
  slot.lastUse = ++kept.uses;
  kept.bytes += slot.bytes;
  kept.trim();
  return doc;
}

size_t keptJsonDocCount() {
  KeptDocs& kept = keptDocs();
  std::lock_guard<std::mutex> lock(kept.mutex);
  return kept.byPath.size();
}

void forgetKeptJsonDocs() {
  KeptDocs& kept = keptDocs();
  std::lock_guard<std::mutex> lock(kept.mutex);
  kept.byPath.clear();
  kept.bytes = 0;
}

}  // namespace haul
