#include "platform/log.h"

#include <cstdio>
#include <mutex>

namespace pt {
namespace {

constexpr size_t kCaptureCap = 100000;

struct LogState {
  std::mutex mutex;
  std::vector<LogLine> captured;
  bool capture = true;
  Log::Sink sink = [](const LogLine& l) {
    std::fprintf(stderr, "%s%.*s\n", l.error ? "ERROR: " : "", static_cast<int>(l.text.size()),
                 l.text.data());
  };
};

LogState& State() {
  static LogState s;
  return s;
}

void Write(std::string_view text, bool error) {
  LogState& s = State();
  LogLine line{std::string(text), error};
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.sink) s.sink(line);
  if (s.capture) {
    // Past the cap the oldest half goes, so a long run keeps its recent lines.
    if (s.captured.size() >= kCaptureCap) s.captured.erase(s.captured.begin(), s.captured.begin() + kCaptureCap / 2);
    s.captured.push_back(std::move(line));
  }
}

}  // namespace

void Log::Trace(std::string_view line) { Write(line, false); }
void Log::Error(std::string_view line) { Write(line, true); }

std::vector<LogLine> Log::Captured() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().captured;
}

void Log::ClearCaptured() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().captured.clear();
}

void Log::SetSink(Sink sink) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().sink = std::move(sink);
}

void Log::SetCaptureEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().capture = enabled;
}

}  // namespace pt
