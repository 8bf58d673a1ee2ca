// `--store-set KEY=int:VALUE` / `KEY=float:VALUE`: a store value given on the
// command line, written before the first scene loads.
#pragma once

#include <string>
#include <vector>

#include "platform/store/store.h"

namespace haul {

struct StoreSetting {
  std::string key;
  StoreValue value;
};

// Parses one setting. False with one sentence in `problem` (without the
// option's name) when it is not KEY=int:VALUE or KEY=float:VALUE.
bool parseStoreSetting(const std::string& text, StoreSetting& out, std::string& problem);
// The same form back, with a float written so that it reads back exactly.
std::string formatStoreSetting(const std::string& key, const StoreValue& value);
void applyStoreSettings(const std::vector<StoreSetting>& settings, Store& store);

}  // namespace haul
