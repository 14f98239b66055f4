#pragma once
// Trace log: one plain line per trace, no time stamps. Error lines carry an "ERROR: " prefix on
// the console and are flagged as errors for anyone capturing. Safe to call from any thread.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pt {

struct LogLine {
  std::string text;
  bool error = false;
};

class Log {
 public:
  static void Trace(std::string_view line);
  static void Error(std::string_view line);

  // Every line since the start or the last ClearCaptured(), in order.
  static std::vector<LogLine> Captured();
  static void ClearCaptured();
  // Where lines go besides the capture buffer; default is stderr. Pass nullptr to silence.
  using Sink = std::function<void(const LogLine&)>;
  static void SetSink(Sink sink);
  static void SetCaptureEnabled(bool enabled);  // on by default; capped at 100,000 lines

  // Text from outside the game (a push message's sender, what a survey wall reports) made fit
  // for one log line: line breaks, tabs and other control characters, and the marks that turn
  // text direction around, become spaces; bytes that are not UTF-8 become '?'; and it is cut to
  // at most `maxChars` characters, the last three "..." when something was cut.
  static std::string Printable(std::string_view untrusted, size_t maxChars = 200);
};

}  // namespace pt
