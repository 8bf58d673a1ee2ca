// Bounded reads of regular files, file-name checks and UTF-8 checks.
#include "platform/util/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace haul {

bool readFileLimited(const std::string& path, size_t limit, std::string& out, std::string& why) {
  out.clear();
  if (std::string p = pathNameProblem(path); !p.empty()) {
    why = p;
    return false;
  }
  // O_NONBLOCK: opening a FIFO with no writer must not wait; the type is
  // checked on the open descriptor so that it cannot change in between.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = errno == ENOENT ? "" : std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = false;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "it is a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    why = "it is a pipe, socket or device, not a regular file";
  } else if (static_cast<unsigned long long>(st.st_size) > limit) {
    why = "it is larger than " + std::to_string(limit >> 20) + " MiB";
  } else {
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    ok = true;
    while (got < out.size()) {
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::strerror(errno);
        ok = false;
        break;
      }
      if (n == 0) break;  // the file shrank while being read
      got += static_cast<size_t>(n);
    }
    out.resize(got);
    // A file that grew while being read past the limit is refused too.
    char extra = 0;
    if (ok && ::read(fd, &extra, 1) > 0 && got + 1 > limit) {
      why = "it is larger than " + std::to_string(limit >> 20) + " MiB";
      ok = false;
    }
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

std::string pathNameProblem(std::string_view path) {
  if (path.empty()) return "the name is empty";
  if (path.find('\0') != std::string_view::npos) return "the name holds a NUL byte";
  return "";
}

namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0.
size_t utf8Length(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t n = utf8Length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string escapeForDisplay(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = utf8Length(text, i);
    auto c = static_cast<unsigned char>(text[i]);
    if (n == 0 || c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace haul
