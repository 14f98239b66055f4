// libFuzzer target: any bytes as a scene file. The loader must either build the scene or fail
// with an error line; a crash, a hang or a sanitizer report is a fault. `make fuzz` runs it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool kSetUp = [] {
    // Templates and pictures named by the input resolve against the real content.
    pt::Resources::SetContentDir(PT_CONTENT_DIR);
    pt::Log::SetSink(nullptr);
    pt::Log::SetCaptureEnabled(false);
    return true;
  }();
  (void)kSetUp;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto scene = pt::SceneLoader::LoadText(text, "scenes/fuzz.json", error);
  if (!scene && error.empty()) __builtin_trap();  // a failed load always says why
  pt::Log::ClearCaptured();
  return 0;
}
