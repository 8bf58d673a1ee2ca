// Store speed: a frame's worth of writes plus its commit, and reads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder holding one store file, removed at the end.
struct TempStore {
  TempStore() {
    char pattern[] = "/tmp/haul-store-bench-XXXXXX";
    dir = mkdtemp(pattern);
    if (!store.open((dir / "bench.db").string()).ok) std::abort();
  }
  ~TempStore() { fs::remove_all(dir); }
  fs::path dir;
  haul::Store store;
};

std::vector<std::string> makeKeys(int count) {
  std::vector<std::string> keys;
  for (int n = 0; n < count; ++n) keys.push_back("BenchKey" + std::to_string(n));
  return keys;
}

// One frame: 50 writes (25 ints, 25 floats, distinct keys, new values), one
// commit to a real file.
void BM_Write50AndCommit(benchmark::State& state) {
  TempStore temp;
  const std::vector<std::string> keys = makeKeys(50);
  int32_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (size_t n = 0; n < keys.size(); n += 2) {
      temp.store.setInt(keys[n], frame + static_cast<int32_t>(n));
      temp.store.setFloat(keys[n + 1], static_cast<float>(frame) * 0.25f + static_cast<float>(n));
    }
    if (!temp.store.commit()) state.SkipWithError("commit failed");
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_Write50AndCommit)->Unit(benchmark::kMicrosecond);

// The same frame in a store that already holds a few hundred other keys.
void BM_Write50AndCommitAmong500(benchmark::State& state) {
  TempStore temp;
  for (const std::string& key : makeKeys(500)) temp.store.setInt("Other" + key, 1);
  temp.store.commit();
  const std::vector<std::string> keys = makeKeys(50);
  int32_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (size_t n = 0; n < keys.size(); n += 2) {
      temp.store.setInt(keys[n], frame + static_cast<int32_t>(n));
      temp.store.setFloat(keys[n + 1], static_cast<float>(frame) * 0.25f + static_cast<float>(n));
    }
    if (!temp.store.commit()) state.SkipWithError("commit failed");
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_Write50AndCommitAmong500)->Unit(benchmark::kMicrosecond);

// A frame with nothing changed: 50 writes of the values already held.
void BM_UnchangedWritesAndCommit(benchmark::State& state) {
  TempStore temp;
  const std::vector<std::string> keys = makeKeys(50);
  for (const std::string& key : keys) temp.store.setInt(key, 1);
  temp.store.commit();
  for (auto _ : state) {
    for (const std::string& key : keys) temp.store.setInt(key, 1);
    benchmark::DoNotOptimize(temp.store.commit());
  }
}
BENCHMARK(BM_UnchangedWritesAndCommit)->Unit(benchmark::kMicrosecond);

// Reads: 50 getInt/getFloat of existing keys and 50 of missing ones.
void BM_Read50(benchmark::State& state) {
  TempStore temp;
  const std::vector<std::string> keys = makeKeys(50);
  for (size_t n = 0; n < keys.size(); ++n) temp.store.setInt(keys[n], static_cast<int32_t>(n));
  temp.store.commit();
  const std::vector<std::string> missing = makeKeys(100);
  for (auto _ : state) {
    int64_t sum = 0;
    float fsum = 0;
    for (size_t n = 0; n < keys.size(); n += 2) {
      sum += temp.store.getInt(keys[n]);
      fsum += temp.store.getFloat(keys[n + 1]);
    }
    for (size_t n = 50; n < 100; ++n) sum += temp.store.getInt(missing[n], 1);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(fsum);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Read50)->Unit(benchmark::kMicrosecond);

// Opening a store of 500 keys (a launch).
void BM_Open500(benchmark::State& state) {
  TempStore temp;
  for (const std::string& key : makeKeys(500)) temp.store.setInt(key, 1);
  temp.store.commit();
  const std::string path = temp.store.path();
  for (auto _ : state) {
    haul::Store store;
    if (!store.open(path).ok) state.SkipWithError("open failed");
  }
}
BENCHMARK(BM_Open500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
