// libFuzzer target: a store file of arbitrary bytes, opened for reading
// only, or opened for play (which moves an unusable file aside), written to
// and committed. Nothing may crash, and a commit that fails says so.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/store/store.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "haul-fuzz-store-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
  }();
  const fs::path file = dir / "game.db";
  for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A file without the database header takes one path whatever its bytes
  // (it is moved aside and a fresh store made; the store's tests cover
  // that), so such files are only read. A file that reaches SQLite's reader
  // is either read or opened for play, chosen by its last byte: both read it
  // through the same check, and doing one of them per input halves the
  // SQLite work without losing a path.
  static const char kMagic[] = "SQLite format 3";
  const bool database = size >= 100 && std::memcmp(data, kMagic, sizeof kMagic) == 0;
  if (!database || (data[size - 1] & 1) != 0) {
    haul::Store reader;
    reader.openForReading(file.string());
    for (const auto& [key, value] : reader.all()) (void)reader.getFloat(key);
    return 0;
  }
  haul::Store store;
  haul::StoreOpenResult opened = store.open(file.string());
  if (!opened.ok) return 0;
  store.setInt("Money", 1200);
  store.setFloat("Fill", 0.5f);
  // A file SQLite opens only for reading (a newer format version in its
  // header, found by this target) cannot take the changes: that must be
  // said, naming the file, and the changes kept.
  if (!store.commit() && (store.saveProblem().find(file.string()) == std::string::npos || !store.hasPendingChanges()))
    std::abort();
  return 0;
}
