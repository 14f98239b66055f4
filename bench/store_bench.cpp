// The saved-state store: what a frame full of writes costs when it is batched into one commit,
// against a commit (and a flush) per write.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/store.h"

namespace {

namespace fs = std::filesystem;

class TempStore {
 public:
  TempStore() {
    std::string tmpl = (fs::temp_directory_path() / "pt-store-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir_ = tmpl;
    pt::Store::Open((dir_ / "save.db").string());
  }
  ~TempStore() {
    pt::Store::OpenInMemory();
    fs::remove_all(dir_);
  }

 private:
  fs::path dir_;
};

std::vector<std::string> Keys(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back("item" + std::to_string(i));
  return keys;
}

constexpr int kWrites = 1000;

// A thousand writes a round; `afterWrite` runs after each of them and `afterRound` after the last.
template <typename AfterWrite, typename AfterRound>
void ThousandWrites(benchmark::State& state, AfterWrite afterWrite, AfterRound afterRound) {
  TempStore store;
  const std::vector<std::string> keys = Keys(kWrites);
  int v = 0;
  for (auto _ : state) {
    ++v;  // a new value each round, so every write really has to reach the file
    for (const std::string& k : keys) {
      pt::Store::SetInt(k, v);
      afterWrite();
    }
    afterRound();
  }
  state.SetItemsProcessed(state.iterations() * kWrites);
}

void BM_ThousandWritesOneEndFrame(benchmark::State& state) {
  ThousandWrites(state, [] {}, [] { pt::Store::EndFrame(); });
}
BENCHMARK(BM_ThousandWritesOneEndFrame)->Unit(benchmark::kMillisecond);

// One transaction per write, as a frame-end commit would cost it without batching.
void BM_ThousandWritesEachEndFrame(benchmark::State& state) {
  ThousandWrites(state, [] { pt::Store::EndFrame(); }, [] {});
}
BENCHMARK(BM_ThousandWritesEachEndFrame)->Unit(benchmark::kMillisecond);

// Save() after every write: a commit plus the flush to the disk each time.
void BM_ThousandWritesEachSaved(benchmark::State& state) {
  ThousandWrites(state, [] { pt::Store::Save(); }, [] {});
}
BENCHMARK(BM_ThousandWritesEachSaved)->Unit(benchmark::kMillisecond);

// The coin labels read every frame; a read of an existing key must stay a hash lookup.
void BM_ReadExistingInt(benchmark::State& state) {
  TempStore store;
  const std::vector<std::string> keys = Keys(kWrites);
  for (const std::string& k : keys) pt::Store::SetInt(k, 1);
  pt::Store::EndFrame();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pt::Store::GetInt(keys[i]));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_ReadExistingInt);

}  // namespace
