#include "platform/log.h"

#include <algorithm>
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

// The length of the UTF-8 sequence starting at `i` and the code point it holds; 0 when it is not
// well-formed (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF).
size_t Utf8At(std::string_view s, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n = 0;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Characters that would break the line or make it read differently from what it holds: C0 and
// C1 controls, DEL, the line and paragraph separators and the bidirectional embeddings,
// overrides and isolates.
bool Unprintable(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F || cp == 0x061C;
}

}  // namespace

std::string Log::Printable(std::string_view untrusted, size_t maxChars) {
  std::string out;
  out.reserve(std::min(untrusted.size(), maxChars * 4));
  size_t chars = 0;
  // Where the text stood when it still had room for "...", in bytes.
  size_t cutAt = 0;
  bool cut = false;
  for (size_t i = 0; i < untrusted.size();) {
    char32_t cp = 0;
    const size_t n = Utf8At(untrusted, i, cp);
    if (chars == maxChars) {
      cut = true;
      break;
    }
    if (chars + 3 <= maxChars) cutAt = out.size();
    if (n == 0) {
      out += '?';
      ++i;
    } else if (Unprintable(cp)) {
      out += ' ';
      i += n;
    } else {
      out.append(untrusted.substr(i, n));
      i += n;
    }
    ++chars;
  }
  if (cut) {
    if (maxChars < 3) return out;
    out.resize(cutAt);
    out += "...";
  }
  return out;
}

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
