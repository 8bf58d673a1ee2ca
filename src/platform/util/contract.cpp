// The contract handler: print and abort unless a test installed its own.
#include "platform/util/contract.h"

#include <cstdio>
#include <cstdlib>

namespace haul::contract {
namespace {
Handler handler_ = nullptr;
}  // namespace

Handler setHandler(Handler handler) {
  Handler old = handler_;
  handler_ = handler;
  return old;
}

void broken(const char* file, int line, const char* condition, const char* what) {
  if (handler_) {
    handler_(file, line, condition, what);
    return;
  }
  std::fprintf(stderr, "%s:%d: contract broken: %s (%s)\n", file, line, what, condition);
  std::abort();
}

}  // namespace haul::contract
