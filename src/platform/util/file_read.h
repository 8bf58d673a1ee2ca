// Reading outside files and names safely: a size limit, only regular files
// (never a FIFO or device that would block or never end), and names checked
// before they reach the file system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace haul {

// The largest asset file (scene, prefab, game, input script) read: far above
// any real one, low enough that a huge file is refused instead of filling
// memory.
inline constexpr size_t kMaxAssetFileBytes = size_t{64} << 20;

// Reads the whole regular file at `path` into `out`. On failure returns false
// and says in `why` what is wrong, in words without the path ("it is a
// folder", "it is larger than 64 MiB", "Permission denied", ...); `why` is
// empty when there is no such file.
bool readFileLimited(const std::string& path, size_t limit, std::string& out, std::string& why);

// Why `path` cannot be used as a file name (a NUL byte inside it, or empty);
// empty when it can.
std::string pathNameProblem(std::string_view path);

// Whether `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);
// `text` with every byte that is not part of well-formed UTF-8, and every
// control character, written as \xNN, so that it can be printed or put into
// JSON.
std::string escapeForDisplay(std::string_view text);

}  // namespace haul
