// libFuzzer target: any bytes as one automation script line, tokenized and run against a tiny
// scene. Lines that would run frames are only tokenized, which keeps every input fast; the
// parser of every other command, its numbers included, sees the whole input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/ScriptRunner.h"
#include "platform/log.h"
#include "platform/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pt::ScriptRunner* runner = [] {
    pt::RuntimeOptions o;
    o.contentDir = PT_FIXTURE_CONTENT_DIR;
    pt::Runtime::Init(o);
    pt::Log::SetSink(nullptr);
    pt::Log::SetCaptureEnabled(false);
    auto* r = new pt::ScriptRunner(1.0f / 60);
    std::string error;
    r->RunLine("scene driver", error);
    // Unloaded before the registries that loading made go at exit, as the game's own main does.
    std::atexit([] { pt::Runtime::Shutdown(); });
    return r;
  }();
  std::string line(reinterpret_cast<const char*>(data), size);
  if (line.find('\n') != std::string::npos) line.resize(line.find('\n'));
  std::string error;
  const auto tokens = pt::ScriptRunner::Tokenize(line, error);
  if (tokens.empty()) return 0;
  static const char* kSlow[] = {"frames", "seconds", "scene-async", "touch", "drag", "restart", "scene", "print", "key"};
  for (const char* slow : kSlow)
    if (tokens[0].text == slow) return 0;
  error.clear();
  runner->RunLine(line, error);
  pt::Log::ClearCaptured();
  return 0;
}
