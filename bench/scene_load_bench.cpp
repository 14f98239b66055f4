// Scene data costs: building a big scene from JSON text and copying a template at run time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/data.h"
#include "platform/log.h"

namespace pt {
namespace {

class BenchLabel : public Component {
 public:
  std::string text;
  int size = 0;
  Color color;
  GameObject* owner = nullptr;
  BenchLabel* next = nullptr;
  std::vector<Vector3> points;
  Bindings onTap;
  void Tap(int) {}
};
PT_COMPONENT(BenchLabel) {
  t.field("text", &BenchLabel::text);
  t.field("size", &BenchLabel::size);
  t.field("color", &BenchLabel::color);
  t.field("owner", &BenchLabel::owner);
  t.field("next", &BenchLabel::next);
  t.field("points", &BenchLabel::points);
  t.field("onTap", &BenchLabel::onTap);
  t.op("Tap", &BenchLabel::Tap);
}

// A scene of `n` objects in groups of ten under a root each, every object with a label that
// references its group root and the previous label, and a binding.
std::string MakeScene(int n) {
  std::string s = "{\"objects\": [\n";
  for (int i = 0; i < n; ++i) {
    const int group = i / 10 * 10;
    const bool root = i == group;
    s += i ? ",\n" : "";
    s += "{\"id\": \"o" + std::to_string(i) + "\", \"name\": \"Object " + std::to_string(i) + "\"";
    s += root ? ", \"parent\": null" : ", \"parent\": \"o" + std::to_string(group) + "\"";
    s += ", \"transform\": {\"position\": [" + std::to_string(i) + ", 0, 1], \"rotation\": {\"euler\": [0, 45, 0]}}";
    s += ", \"components\": [{\"type\": \"BenchLabel\", \"id\": \"l" + std::to_string(i) + "\", \"fields\": {";
    s += "\"text\": \"Label " + std::to_string(i) + "\", \"size\": 24, \"color\": \"#ffccdd\"";
    s += ", \"owner\": {\"ref\": \"o" + std::to_string(group) + "\"}";
    if (!root) s += ", \"next\": {\"ref\": \"l" + std::to_string(i - 1) + "\"}";
    s += ", \"points\": [[0, 1, 2], [3, 4, 5]]";
    s += ", \"onTap\": [{\"target\": \"o" + std::to_string(group) + "\", \"call\": \"BenchLabel.Tap\", \"args\": [3]}]";
    s += "}}]}";
  }
  return s + "\n]}\n";
}

void BM_LoadScene2000(benchmark::State& state) {
  const std::string text = MakeScene(2000);
  for (auto _ : state) {
    std::string error;
    auto scene = SceneLoader::LoadText(text, "bench.json", error);
    if (!scene) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(scene.get());
  }
  state.counters["objects"] = 2000;
  state.counters["kB"] = static_cast<double>(text.size()) / 1024.0;
}
BENCHMARK(BM_LoadScene2000)->Unit(benchmark::kMillisecond);

void BM_CopyTemplate50x1000(benchmark::State& state) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/pt-scene-bench";
  std::filesystem::create_directories(dir + "/templates");
  // Every group root hangs under o0: a template has one root.
  std::string text = MakeScene(50);
  for (int g = 10; g < 50; g += 10) {
    const std::string from = "\"id\": \"o" + std::to_string(g) + "\", \"name\": \"Object " + std::to_string(g) +
                             "\", \"parent\": null";
    const std::string to = "\"id\": \"o" + std::to_string(g) + "\", \"name\": \"Object " + std::to_string(g) +
                           "\", \"parent\": \"o0\"";
    text.replace(text.find(from), from.size(), to);
  }
  std::ofstream(dir + "/templates/fifty.json") << text;
  Resources::SetContentDir(dir);
  std::string error;
  const Template* tpl = Resources::LoadTemplate("templates/fifty.json", error);
  if (!tpl) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    Scene scene("bench", true);
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(scene.Instantiate(*tpl->root()));
  }
  state.counters["objects"] = 50000;
  Resources::SetContentDir("");
}
BENCHMARK(BM_CopyTemplate50x1000)->Unit(benchmark::kMillisecond);

// A parent chain as deep as a file may go (1,000 levels) loads; one of 100,000 levels fails at the
// limit. Each link walks up a bounded number of levels, so neither grows with the chain.
std::string MakeChain(int n) {
  std::string s = "{\"objects\": [";
  for (int i = 0; i < n; ++i) {
    s += i ? "," : "";
    s += "{\"id\": \"c" + std::to_string(i) + "\"";
    if (i) s += ", \"parent\": \"c" + std::to_string(i - 1) + "\"";
    s += "}";
  }
  return s + "]}";
}

void BM_LoadChain(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  const std::string text = MakeChain(levels);
  for (auto _ : state) {
    std::string error;
    auto scene = SceneLoader::LoadText(text, "chain.json", error);
    if (!scene && levels <= 1000) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(scene.get());
  }
  state.counters["levels"] = levels;
}
BENCHMARK(BM_LoadChain)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pt
