#include "platform/analytics.h"

#include <fstream>

#include "platform/log.h"

namespace pt {
namespace {

struct AnalyticsState {
  std::string file;  // empty: record only
  bool warned = false;
  std::vector<Analytics::Event> recorded;
};

AnalyticsState& A() {
  static AnalyticsState a;
  return a;
}

// Level names come from our own code, but a line break in one would split a line of the file.
std::string OneLine(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return out;
}

void Send(Analytics::Kind kind, std::string_view name, int index) {
  AnalyticsState& a = A();
  const std::string level = OneLine(name);
  // Bounded so a very long session cannot grow it without end; scripts look at the last ones.
  if (a.recorded.size() >= 10000) a.recorded.erase(a.recorded.begin());
  a.recorded.push_back({kind, level, index});
  Log::Trace(std::string("analytics: ") + Analytics::KindName(kind) + " " + level + " " + std::to_string(index));
  if (a.file.empty()) return;
  std::ofstream out(a.file, std::ios::app);
  if (!out) {
    if (!a.warned) Log::Error("analytics: cannot append to " + a.file + "; events are kept in memory only");
    a.warned = true;
    return;
  }
  out << Analytics::KindName(kind) << '\t' << level << '\t' << index << '\n';
}

}  // namespace

void Analytics::LevelStart(std::string_view name, int index) { Send(Kind::LevelStart, name, index); }
void Analytics::LevelComplete(std::string_view name, int index) { Send(Kind::LevelComplete, name, index); }
void Analytics::LevelFail(std::string_view name, int index) { Send(Kind::LevelFail, name, index); }

void Analytics::UseLocalFile(std::string file) {
  A().file = std::move(file);
  A().warned = false;
}

void Analytics::SetScripted() {
  A().file.clear();
  A().warned = false;
}

const std::vector<Analytics::Event>& Analytics::recorded() { return A().recorded; }
void Analytics::ClearRecorded() { A().recorded.clear(); }

const char* Analytics::KindName(Kind kind) {
  switch (kind) {
    case Kind::LevelStart: return "level-start";
    case Kind::LevelComplete: return "level-complete";
    case Kind::LevelFail: return "level-fail";
  }
  return "level-start";
}

}  // namespace pt
