// Parsed scene and prefab files kept for the whole process.
//
// Levels are loaded again and again (a restart, the launch screen between
// levels, every engine a test or benchmark makes), and parsing is the larger
// part of a load. A file read again is compared byte for byte with the text
// its kept document was parsed from: the same text gives the kept document,
// other text is parsed anew (and kept instead), so an edited file is always
// seen. Documents that fail to parse are never kept: their problems are said
// afresh on every read. The documents are never changed once kept, and
// several loads may hold the same one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace haul {

class JsonDoc;

// The document of the file at `path`, read now; nullptr with problems
// appended (as readJsonDoc says them) when it cannot be read or parsed.
// `known` (a document the caller got earlier for this file) is handed back
// when the file still holds its text, even if the store has let it go.
std::shared_ptr<const JsonDoc> readKeptJsonDoc(const std::string& path, std::vector<std::string>& problems,
                                               const std::shared_ptr<const JsonDoc>& known = nullptr);

// The store keeps at most this many bytes of text and arena; the documents
// used longest ago go first.
inline constexpr size_t kKeptJsonDocBytes = size_t{64} << 20;

// How many documents are kept, and forgetting them all (tests).
size_t keptJsonDocCount();
void forgetKeptJsonDocs();

}  // namespace haul
