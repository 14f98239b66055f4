/*
 * Runs automation scripts against the game: each line is split into words, its first word picks a
 * command, and that command either acts on the running game or checks something about it. RunFile
 * feeds lines to RunLine, which goes through Tokenize to Execute; a failure comes back as false
 * with a message in `error`, and RunFile stops at the first one. Commands that name something on
 * screen go through Resolve anew each time, because the raw pointers in a Target may not outlive a
 * frame or a scene change. The frame length, the standing rules and the keys waiting to go up
 * persist from line to line, and Frame() applies all three.
 */
#include "app/ScriptRunner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/data.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/push.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/settings.h"
#include "platform/speech.h"
#include "platform/store.h"
#include "platform/survey_wall.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "services/ParentalGate.h"

namespace pt {
namespace {

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12x" leaves p short of the end and is refused. An empty text, a leading "+" or a leading space
// fails too, and so does a value beyond 64 bits.
bool ParseInt(const std::string& s, long long& out) {
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Finite numbers only: "inf" and "nan" parse as floats but turn into nonsense (or undefined
// behaviour) the moment they become a frame count or a tick count.
bool ParseNumber(const std::string& s, double& out) {
  // `out` may already hold a value when this returns false: "1.5x" stores 1.5 before the end check
  // fails. Callers must go by the result and not by `out`.
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// The range is checked while the value is still a double, since converting one too large for a
// float is undefined. 1e39 is refused here, and `out` is left as it was on failure.
bool ParseFloat(const std::string& s, float& out) {
  double d;
  if (!ParseNumber(s, d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

// A number within [lo, hi]; the message names the command and the range.
bool ParseInRange(const std::string& s, double lo, double hi, double& out) {
  // Both ends count as inside, so a limit of 0 lets 0 through.
  return ParseNumber(s, out) && out >= lo && out <= hi;
}

// No sign: "-5" would wrap round to a huge seed and hide the mistake.
bool ParseSeed(const std::string& s, uint64_t& out) {
  // from_chars accepts a minus sign only for signed types, so reading straight into an unsigned
  // value is what turns "-5" away. Every value of the full 64-bit range is allowed.
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// A screen point: pixels, far beyond any window but well inside what a float holds exactly enough.
bool ParseScreen(const std::string& s, float& out) {
  return ParseFloat(s, out) && std::fabs(out) <= 1e6f;
}

// "90s", "10m", "3h", "2d", at most a hundred years.
bool ParseDuration(const std::string& s, double& seconds) {
  // The shortest duration is one digit and its unit. Everything before the last character is the
  // number, so fractions work: "1.5h" gives n = 1.5 and 5400 seconds.
  if (s.size() < 2) return false;
  double n;
  if (!ParseNumber(s.substr(0, s.size() - 1), n) || n < 0) return false;
  switch (s.back()) {
    case 's': seconds = n; break;
    case 'm': seconds = n * 60.0; break;
    case 'h': seconds = n * 3600.0; break;
    case 'd': seconds = n * 86400.0; break;
    default: return false;
  }
  // `seconds` has been written by now even when the limit refuses it, so it means nothing unless
  // the result is true.
  return seconds <= ScriptRunner::kMaxClockAdvanceSeconds;
}

// Only the exact lower-case words count. "True" or "1" is no bool, which lets ToValue go on to try
// the text as a number and then as plain text.
bool ParseBool(const std::string& s, bool& out) {
  if (s == "true") return out = true, true;
  if (s == "false") return out = false, true;
  return false;
}

// A script argument as the operation's value: a number that does not fit the value it would
// become is refused rather than cut.
bool ToValue(const ScriptRunner::Token& t, Value& out, std::string& error) {
  // The order of the attempts decides the type: quoted text stays text, then bool, whole number,
  // float, and at last plain text. So "7" in quotes is text, 7 is an Int, 7.0 is a Float because
  // ParseInt stops at the dot, and Left is text.
  if (t.quoted) return out = Value::Text(t.text), true;
  bool b;
  if (ParseBool(t.text, b)) return out = Value::Bool(b), true;
  long long i;
  if (ParseInt(t.text, i)) {
    // ParseInt reads 64 bits, so the narrower range has to be tested before the cast. 3000000000
    // parses but is reported here instead of wrapping to a negative number.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
      return error = "argument " + t.text + " does not fit a 32-bit whole number", false;
    return out = Value::Int(static_cast<int>(i)), true;
  }
  double d;
  // Called directly and not through ParseNumber, because two failures must be told apart. "1e999"
  // or "inf" is read to its last character, so it was meant as a number and gets an error; "abc"
  // is not, and falls through to become text.
  const auto [p, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), d);
  if (p == t.text.data() + t.text.size() && !t.text.empty()) {
    if (ec != std::errc() || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
      return error = "argument " + t.text + " is not a finite number within float range", false;
    return out = Value::Float(static_cast<float>(d)), true;
  }
  return out = Value::Text(t.text), true;
}

// A stored value as a script writes it: 42 for an integer key, "text" for a text key.
std::string StoredAsText(const std::string& key) {
  // Reads the key twice with different fallbacks: an integer key gives its own value both times,
  // so the reads agree, while a key without an integer gives 1 and then 2. An absent key would
  // also be written as text, so callers test HasKey first.
  const bool isInt = Store::GetInt(key, 1) == Store::GetInt(key, 2);  // fallbacks differ only when absent
  return isInt ? std::to_string(Store::GetInt(key)) : "\"" + Store::GetString(key) + "\"";
}

// The components of the playing scene whose registered type is `type`, shown or hidden.
std::vector<Component*> ComponentsOfType(const std::string& type) {
  // Compares the registered type name exactly, so asking for a base type does not find its derived
  // types. The pointers belong to the scene's objects and should be used at once, not kept over a
  // frame.
  std::vector<Component*> out;
  for (const auto& o : Runtime::scene().objects()) {
    if (o->destroyed()) continue;
    for (const auto& c : o->components())
      if (!c->destroyed() && c->typeName() == type) out.push_back(c.get());
  }
  return out;
}

}  // namespace

// An empty result means a blank line, a comment or an unclosed quote; only the last one sets
// `error`. This function never clears `error`, so the caller has to pass it in empty to tell these
// apart.
std::vector<ScriptRunner::Token> ScriptRunner::Tokenize(const std::string& line, std::string& error) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Only a # that begins the first word starts a comment. Later on the line it is ordinary text,
    // which is what lets `tap #Play` name an object by its tag.
    if (c == '#' && out.empty()) break;  // a comment line
    Token t;
    // A quote opens only at the start of a word: in a"b c" it is an ordinary character and the
    // line splits at the space. Two quotes with nothing between them still give a token, empty and
    // marked quoted, so an empty text can be an argument.
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          t.text += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          t.text += line[i++];
        }
      }
      if (!closed) {
        error = "unclosed quote";
        return {};
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
    }
    out.push_back(std::move(t));
  }
  return out;
}

// Gives the process-style results 0 when every line passed, 1 when a line failed and 2 when the
// script could not be read at all. Lines after a failed one are not run, since they would act on a
// game in an unexpected state.
int ScriptRunner::RunFile(const std::string& path) {
  // A folder or a device opens as a stream that reads nothing (or never ends): neither is a script.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    std::fprintf(stderr, "%s: not a script file (%s)\n", path.c_str(),
                 std::filesystem::exists(path, ec) ? "a folder or a device" : "no such file");
    return 2;
  }
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read the script\n", path.c_str());
    return 2;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Declared inside the loop so that each line starts with an empty message. RunLine takes any
    // text already in it for a tokenizing failure.
    std::string error;
    if (!RunLine(line, error)) {
      std::fprintf(stderr, "%s:%d: %s\n  line: %s\n", path.c_str(), number, error.c_str(), line.c_str());
      std::fflush(stdout);
      return 1;
    }
  }
  // The count is of lines read, blank ones and comments included, so it matches the line numbers
  // an editor shows.
  std::printf("script passed: %d lines\n", number);
  std::fflush(stdout);
  return 0;
}

// Looks at `error` and not at the token list, because an unclosed quote and a blank line both come
// back empty. The text passed in must therefore be empty, or a good line would be refused before
// it runs.
bool ScriptRunner::RunLine(const std::string& line, std::string& error) {
  const std::vector<Token> t = Tokenize(line, error);
  if (!error.empty()) return false;
  if (t.empty()) return true;
  return Execute(t, error);
}

// The one place here that steps the game, used by `frames`, `seconds`, `touch`, `drag` and the
// background load, so rules and key releases work in all of them. The rules go first so that their
// taps are already made when the frame runs.
void ScriptRunner::Frame() {
  ApplyRules();
  Runtime::Frame(frameSeconds_);
  // A pressed key was held through the frame just run; it goes up in the next one.
  for (const std::string& key : pressedKeys_) InputFeed::KeyUp(key);
  pressedKeys_.clear();
}

// Standing "when" rules: between frames, like a player watching the screen, each rule whose field
// holds its value taps its button. A rule whose field or button is not there (yet) waits.
void ScriptRunner::ApplyRules() {
  // Every rule is resolved afresh, since the tap of the one before may have changed the scene.
  // Values are compared as text, so a rule waiting for 2 does not fire on "2.0", unlike `expect
  // field`. Nothing marks a rule as done: it taps again before each frame for as long as its value
  // holds and its button can be pressed.
  for (const Rule& rule : rules_) {
    std::string found, ignored;
    if (!ReadFieldValue(rule.field, found, ignored) || found != rule.value) continue;
    Target button;
    if (!Resolve(rule.button, button, ignored) || !button.object) continue;
    Button* b = button.object->GetComponent<Button>();
    if (b && button.object->activeInHierarchy() && b->IsInteractable()) b->Click();
  }
}

// Zero is allowed and runs nothing. The upper bound keeps a mistyped count from holding the script
// up almost without end.
bool ScriptRunner::RunFrames(long long count, std::string& error) {
  if (count < 0 || count > kMaxFrames) {
    error = "a frame count runs from 0 to " + std::to_string(kMaxFrames) + ", got " + std::to_string(count);
    return false;
  }
  for (long long i = 0; i < count; ++i) Frame();
  return true;
}

// Runs the game while the scene loads, so the frames shown during a load, and the standing rules,
// go on as they would for a player. It returns only once the load is done, has failed or has taken
// too long.
bool ScriptRunner::LoadAsync(int index, std::string& error) {
  std::shared_ptr<AsyncLoad> load = SceneManager::LoadSceneAsync(index);
  float lowest = 1;
  for (int frames = 0; !load->isDone() && !load->failed(); ++frames) {
    // The limit counts frames, not time: 3600 of them are a minute at 60 per second but two
    // minutes of game time at 30.
    if (frames > 60 * 60) {
      error = "scene " + std::to_string(index) + " did not finish loading within a minute of frames";
      return false;
    }
    // Sampled before each frame. A load that is finished at once never enters the loop, `lowest`
    // stays 1, and the trace line below then says no progress was seen.
    lowest = std::min(lowest, load->progress());
    Frame();
  }
  if (load->failed()) {
    error = "scene " + std::to_string(index) + " failed to load";
    return false;
  }
  // Scripts check that a background load really ran in the background.
  Log::Trace("scene-async " + std::to_string(index) +
             (lowest < 1 ? ": progress seen below 1 before done" : ": done without progress below 1"));
  return true;
}

// Commands are tried in turn by their first word, and each checks its own arguments before it
// changes anything. Most of them run no frame, so the game reacts to them only when a later line
// steps it.
bool ScriptRunner::Execute(const std::vector<Token>& t, std::string& error) {
  const std::string& cmd = t[0].text;
  // `n` counts the command word as well: need(2) asks for one argument, and `frames` alone reports
  // that it takes 1 and got 0.
  auto need = [&](size_t n) {
    if (t.size() == n) return true;
    error = "'" + cmd + "' takes " + std::to_string(n - 1) + " argument(s), got " + std::to_string(t.size() - 1);
    return false;
  };

  if (cmd == "scene") {
    if (!need(2)) return false;
    if (!SceneManager::LoadScene(t[1].text)) {
      error = "scene '" + t[1].text + "' did not load";
      return false;
    }
    return true;
  }
  if (cmd == "scene-async") {
    long long i;
    if (!need(2)) return false;
    if (!ParseInt(t[1].text, i) || i < 0 || i > std::numeric_limits<int>::max())
      return error = "scene-async takes a build index from 0", false;
    return LoadAsync(static_cast<int>(i), error);
  }
  if (cmd == "frames") {
    long long n;
    if (!need(2)) return false;
    if (!ParseInt(t[1].text, n)) return error = "frames takes a whole number, got '" + t[1].text + "'", false;
    return RunFrames(n, error);
  }
  if (cmd == "seconds") {
    double s;
    if (!need(2)) return false;
    // The longest time depends on the current frame length, so that the frame count worked out
    // below stays within kMaxFrames and fits its integer type.
    const double most = static_cast<double>(kMaxFrames) * frameSeconds_;
    if (!ParseInRange(t[1].text, 0, most, s))
      return error = "seconds takes a number of seconds from 0 to " + std::to_string(static_cast<long long>(most)) +
                     ", got '" + t[1].text + "'", false;
    // Part of a frame counts as a whole one, so 0.51 s at a step of 0.02 s is 25.5 and runs 26
    // frames. The small amount taken off absorbs float rounding: a 0.02 step is stored slightly
    // low, 1 s divides to about 50.000001, and without it 51 frames would run instead of 50. Zero
    // seconds still gives zero frames.
    return RunFrames(static_cast<long long>(std::ceil(s / frameSeconds_ - 1e-4)), error);
  }
  if (cmd == "framerate") {
    double fps;
    if (!need(2)) return false;
    if (!ParseInRange(t[1].text, kMinFramerate, kMaxFramerate, fps))
      return error = "framerate takes frames per second from " + std::to_string(static_cast<int>(kMinFramerate)) +
                     " to " + std::to_string(static_cast<int>(kMaxFramerate)) + ", got '" + t[1].text + "'", false;
    // Takes effect from the next frame and also changes what later `seconds` lines mean: `seconds
    // 1` is 60 frames at 60 per second and 30 at 30.
    frameSeconds_ = static_cast<float>(1.0 / fps);
    return true;
  }
  if (cmd == "timescale") {
    double x;
    if (!need(2)) return false;
    if (!ParseInRange(t[1].text, 0, kMaxTimeScale, x))
      return error = "timescale takes a number from 0 to " + std::to_string(static_cast<int>(kMaxTimeScale)) +
                     ", got '" + t[1].text + "'", false;
    // Leaves frameSeconds_ alone, so `seconds 1` runs the same number of frames at any time scale.
    Time::setTimeScale(static_cast<float>(x));
    return true;
  }
  if (cmd == "seed") {
    uint64_t n;
    if (!need(2)) return false;
    if (!ParseSeed(t[1].text, n)) return error = "seed takes a whole number from 0, got '" + t[1].text + "'", false;
    Random::InitState(n);
    return true;
  }
  if (cmd == "clock") {
    if (!need(3)) return false;
    if (t[1].text == "set") {
      uint64_t ticks;
      if (!Clock::ParseDateTime(t[2].text, ticks)) return error = "clock set takes YYYY-MM-DDTHH:MM:SS", false;
      Clock::Pin(ticks);
      return true;
    }
    // Moves the clock forward only, because ParseDuration refuses a negative number. Going back
    // takes `clock set`.
    if (t[1].text == "advance") {
      double s;
      if (!ParseDuration(t[2].text, s))
        return error = "clock advance takes 90s, 10m, 3h or 2d, up to a hundred years, got '" + t[2].text + "'", false;
      Clock::AdvanceSeconds(s);
      return true;
    }
    return error = "clock takes set or advance", false;
  }
  if (cmd == "survey") {
    // The survey wall: scripted offers and reports, or our own picture polls.
    const std::string v = t.size() > 1 ? t[1].text : "";
    // Handled ahead of the shared need(2) below because it is the one form with a further
    // argument.
    if (v == "reward") {
      if (!need(3)) return false;
      if (!t[2].quoted) return error = "survey reward takes a quoted quantity, e.g. survey reward \"150\"", false;
      SurveyWall::ScriptReward(t[2].text);
      return true;
    }
    if (!need(2)) return false;
    if (v == "ready" || v == "none") {
      SurveyWall::SetScripted(v == "ready");
    } else if (v == "close") {
      SurveyWall::ScriptClose();
    } else if (v == "in-house") {
      SurveyWall::UseDesktopBehaviour();
    } else {
      return error = "survey takes ready, none, reward \"QUANTITY\", close or in-house", false;
    }
    return true;
  }
  if (cmd == "push") {
    // The push service: what a check reports, and a token or a message from it.
    const std::string v = t.size() > 1 ? t[1].text : "";
    if (v == "check") {
      if (!need(3)) return false;
      // The quotes carry the meaning: the bare word available is the good result, while the same
      // word in quotes would be a reason for failure. An empty reason is refused, as that is what
      // the good result holds.
      if (!t[2].quoted && t[2].text == "available")
        PushMessaging::SetScripted({true, ""});
      else if (t[2].quoted && !t[2].text.empty())
        PushMessaging::SetScripted({false, t[2].text});
      else
        return error = "push check takes available or a quoted reason", false;
      return true;
    }
    if (v == "token" || v == "message") {
      if (!need(3) || !t[2].quoted) return error = "push " + v + " takes one quoted text", false;
      if (v == "token")
        PushMessaging::ScriptToken(t[2].text);
      else
        PushMessaging::ScriptMessage({t[2].text, ""});
      return true;
    }
    return error = "push takes check, token or message", false;
  }
  if (cmd == "focus" || cmd == "pause") {
    // As the window would tell the app: focus gained or lost, paused or running again.
    if (!need(2)) return false;
    const std::string& v = t[1].text;
    if (v != "on" && v != "off") return error = cmd + " takes on or off", false;
    Runtime::Dispatch([&] {
      if (cmd == "focus")
        Runtime::SetFocus(v == "on");
      else
        Runtime::SetPaused(v == "on");
    });
    return true;
  }
  if (cmd == "video" || cmd == "internet") {
    if (!need(2)) return false;
    const std::string& v = t[1].text;
    if (cmd == "video") {
      if (v != "ready" && v != "none") return error = "video takes ready or none", false;
      RewardedVideo::SetScripted(v == "ready");
    } else {
      if (v != "on" && v != "off") return error = "internet takes on or off", false;
      Device::SetScripted(true);
      Device::SetInternetReachable(v == "on");
    }
    return true;
  }
  if (cmd == "setting") {
    // A settings value for this run, as the settings file would give it.
    if (!need(3)) return false;
    Settings::Set(t[1].text, t[2].text);
    return true;
  }
  if (cmd == "gate") {
    // Answers the open parental gate through its own keypad operations, right or wrong.
    if (!need(2)) return false;
    const std::string& v = t[1].text;
    if (v != "pass" && v != "fail") return error = "gate takes pass or fail", false;
    ParentalGate* gate = ParentalGate::Instance;
    // The empty answer has to be ruled out here, since digits.back() below is undefined on an
    // empty string.
    if (!gate || !gate->isOpen() || gate->expectedAnswer().empty())
      return error = "no parental gate is asking", false;
    std::string digits = gate->expectedAnswer();
    // Changes only the last digit, so the wrong answer has the right length and is sure to differ:
    // 42 becomes 43, and 19 becomes 10 because 9 goes round to 0.
    if (v == "fail") digits.back() = digits.back() == '9' ? '0' : static_cast<char>(digits.back() + 1);
    for (char c : digits) gate->Digit(c - '0');
    gate->Submit();
    return true;
  }
  if (cmd == "when") {
    if (t.size() == 2 && t[1].text == "clear") {
      rules_.clear();
      return true;
    }
    if (t.size() != 6 || t[2].text != "==" || t[4].text != "tap")
      return error = "when FIELD-TARGET == VALUE tap BUTTON, or when clear", false;
    // The targets are stored as text and not looked up, so a rule may name a scene that is not
    // loaded yet. The price is that a misspelt name gives no error and the rule just waits. Rules
    // add up until `when clear`.
    rules_.push_back({t[1].text, t[3].text, t[5].text});
    return true;
  }
  if (cmd == "tap") {
    if (!need(2)) return false;
    Target target;
    return Resolve(t[1].text, target, error) && Tap(target, t[1].text, error);
  }
  if (cmd == "call") {
    if (t.size() < 3) return error = "call takes a target and an operation", false;
    Target target;
    return Resolve(t[1].text, target, error) &&
           Call(target, t[1].text, t[2].text, std::vector<Token>(t.begin() + 3, t.end()), error);
  }
  if (cmd == "axis") {
    float v;
    if (!need(3)) return false;
    if (!ParseFloat(t[2].text, v)) return error = "axis takes a name and a finite value", false;
    CrossInput::SetAxis(t[1].text, v);
    return true;
  }
  if (cmd == "button" || cmd == "key") {
    if (!need(3)) return false;
    const std::string& name = t[1].text;
    const std::string& how = t[2].text;
    if (how != "hold" && how != "release" && how != "press")
      return error = cmd + " takes hold, release or press", false;
    if (cmd == "button") {
      // A press passes both tests, so the button goes down and up with no frame between. A hold
      // passes only the first and a release only the second.
      if (how != "release") CrossInput::SetButtonDown(name);
      if (how != "hold") CrossInput::SetButtonUp(name);
    } else {
      // A press is held through the next frame and released in the one after, so code reading
      // the key as held, or as gone down, sees it in that next frame (see Frame()).
      if (how != "release") InputFeed::KeyDown(name);
      if (how == "release") InputFeed::KeyUp(name);
      if (how == "press") pressedKeys_.push_back(name);
    }
    return true;
  }
  // Takes two frames, one that sees the pointer down and one that sees it up. It feeds raw input
  // at a point, where `tap` clicks a named button directly.
  if (cmd == "touch") {
    float x, y;
    if (!need(3)) return false;
    if (!ParseScreen(t[1].text, x) || !ParseScreen(t[2].text, y)) return error = "touch takes X Y in pixels", false;
    InputFeed::PointerDown(x, y);
    Frame();
    InputFeed::PointerUp(x, y);
    Frame();
    return true;
  }
  if (cmd == "drag") {
    float x, y;
    if (!need(4)) return false;
    if (!ParseScreen(t[2].text, x) || !ParseScreen(t[3].text, y)) return error = "drag takes TARGET X Y in pixels", false;
    Target target;
    return Resolve(t[1].text, target, error) && Drag(target, x, y, error);
  }
  if (cmd == "store") return StoreCommand(t, error);
  // Puts the runtime and the listed services back to their start. The standing rules and the frame
  // length belong to the script and are kept, so a rule set before a restart goes on working after
  // it.
  if (cmd == "restart") {
    if (!need(1)) return false;
    Runtime::Restart();
    pressedKeys_.clear();  // the restart let go of every key
    RewardedVideo::Reset();
    Device::Reset();
    Speech::Reset();
    Notifications::Reset();
    return true;
  }
  if (cmd == "spoken") {
    if (t.size() == 2 && t[1].text == "clear") {
      Speech::Reset();
      return true;
    }
    return error = "spoken takes clear", false;
  }
  if (cmd == "expect") return Expect(t, error);
  if (cmd == "print") return Print(t, error);
  if (cmd == "log") {
    if (t.size() == 2 && t[1].text == "clear") {
      Log::ClearCaptured();
      return true;
    }
    return error = "log takes clear", false;
  }
  error = "unknown command '" + cmd + "'";
  return false;
}

namespace {
// `path` as a vector field plus ".x", ".y" or ".z": that number of the field's "(x, y, z)" text.
bool VectorAxis(Component& c, const std::string& path, std::string& out) {
  // The position in this list is also the index of the number in the field's text, so the order
  // matters.
  static const char* kAxes[] = {".x", ".y", ".z", ".w"};
  for (int axis = 0; axis < 4; ++axis) {
    if (!path.ends_with(kAxes[axis])) continue;
    GameObject* obj = nullptr;
    Component* comp = nullptr;
    std::string text;
    // The two characters cut off are the dot and the axis letter. A field that leads to an object
    // or a component has no numbers to pick from and is refused.
    if (!ComponentRegistry::ResolveField(c, path.substr(0, path.size() - 2), obj, comp, text) || obj || comp)
      return false;
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
    std::vector<std::string> parts;
    std::string part;
    // Splits at commas and drops spaces: "(1, 2.5, 3)" becomes 1, 2.5 and 3, and .y takes the one
    // at index 1, which is 2.5.
    for (char ch : text.substr(1, text.size() - 2)) {
      if (ch == ',') {
        parts.push_back(part);
        part.clear();
      } else if (ch != ' ') {
        part += ch;
      }
    }
    parts.push_back(part);
    // An axis the field does not have is refused, such as .z on a two-number field. A single
    // number in brackets does not count as a vector.
    if (axis >= static_cast<int>(parts.size()) || parts.size() < 2) return false;
    out = parts[axis];
    return true;
  }
  return false;
}
}  // namespace

// Accepts four forms, told apart by where # and @ stand: a tag, an object path with a component, a
// component alone, and a plain object path. `out` is emptied first, so a failed lookup leaves no
// pointer from an earlier one.
bool ScriptRunner::Resolve(const std::string& targetText, Target& out, std::string& error) const {
  out = Target{};
  Scene& scene = Runtime::scene();
  if (targetText.starts_with("#")) {
    out.object = scene.FindWithTag(targetText.substr(1));
    if (!out.object) return error = "no shown object tagged '" + targetText.substr(1) + "'", false;
    return true;
  }
  // "Path/To/Object@Type.field": the one component of that type on that object.
  const size_t at = targetText.find('@');
  if (at != std::string::npos && at > 0) {
    GameObject* holder = scene.Find(targetText.substr(0, at));
    if (!holder) return error = "no object at '" + targetText.substr(0, at) + "'", false;
    const size_t dot = targetText.find('.', at);
    const std::string type = targetText.substr(at + 1, dot == std::string::npos ? std::string::npos : dot - at - 1);
    std::vector<Component*> found;
    for (const auto& c : holder->components())
      if (!c->destroyed() && c->typeName() == type) found.push_back(c.get());
    // None and several are both errors: picking the first of several would make the result depend
    // on component order.
    if (found.size() != 1)
      return error = std::to_string(found.size()) + " components of type " + type + " on '" + holder->Path() + "'", false;
    return ResolveOn(*found[0], dot == std::string::npos ? std::string() : targetText.substr(dot + 1), out, error);
  }
  if (targetText.starts_with("@")) {
    const size_t dot = targetText.find('.');
    const std::string type = targetText.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
    const std::vector<Component*> found = ComponentsOfType(type);
    if (found.empty()) return error = "no " + type + " in scene '" + scene.name() + "'", false;
    if (found.size() > 1)
      return error = std::to_string(found.size()) + " components of type " + type + " in the scene; name one by path", false;
    return ResolveOn(*found[0], dot == std::string::npos ? std::string() : targetText.substr(dot + 1), out, error);
  }
  // Without an @ the whole text is an object path, dots included, so a field can only be reached
  // through a component.
  out.object = scene.Find(targetText);
  if (!out.object) return error = "no object at '" + targetText + "'", false;
  return true;
}

// Fills `out` in one of three ways: a component together with its object, an object alone, or a
// plain value as text. Tap, Call and the read functions tell these apart by which members are set.
bool ScriptRunner::ResolveOn(Component& component, const std::string& path, Target& out, std::string& error) const {
  const std::vector<Component*> found{&component};
  const std::string type = component.typeName();
  {
    out.component = found[0];
    out.object = &found[0]->gameObject();
    if (path.empty()) return true;
    GameObject* obj = nullptr;
    Component* comp = nullptr;
    std::string text;
    if (!ComponentRegistry::ResolveField(*found[0], path, obj, comp, text)) {
      // A vector field's one axis: `@Character.position.y` reads the y of "(x, y, z)".
      if (VectorAxis(*found[0], path, text)) {
        out = Target{};
        out.isValue = true;
        out.value = text;
        return true;
      }
      return error = type + " has no field '" + path + "'", false;
    }
    // Drops the starting component set above. Otherwise a plain value would also carry an object,
    // and Tap would act on the holder instead of reporting an error.
    out = Target{};
    if (comp) {
      out.component = comp;
      out.object = &comp->gameObject();
    } else if (obj) {
      out.object = obj;
    } else {
      out.isValue = true;
      out.value = text;
    }
    return true;
  }
}

// Fails on a hidden or disabled control instead of skipping it, so a script cannot pass by
// pressing what a player could not. When an object has both a Button and a Toggle, the Button is
// used.
bool ScriptRunner::Tap(const Target& target, const std::string& targetText, std::string& error) {
  if (!target.object) return error = "'" + targetText + "' is not an object", false;
  Button* button = target.object->GetComponent<Button>();
  if (!button) {
    // A check box is tapped like a button: it flips.
    Toggle* toggle = target.object->GetComponent<Toggle>();
    if (!toggle) return error = "'" + targetText + "' has no Button or Toggle", false;
    if (!target.object->activeInHierarchy()) return error = "toggle '" + targetText + "' is hidden", false;
    if (!toggle->IsInteractable()) return error = "toggle '" + targetText + "' is not interactable", false;
    toggle->setIsOn(!toggle->isOn());
    return true;
  }
  if (!target.object->activeInHierarchy()) return error = "button '" + targetText + "' is hidden", false;
  if (!button->IsInteractable()) return error = "button '" + targetText + "' is not interactable", false;
  Runtime::Dispatch([button] { button->Click(); });
  return true;
}

bool ScriptRunner::Call(const Target& target, const std::string& targetText, const std::string& op,
                        const std::vector<Token>& args, std::string& error) {
  // All arguments are converted before anything is called, so a bad last argument cannot leave the
  // operation half done.
  std::vector<Value> values;
  for (const Token& a : args) {
    Value v;
    if (!ToValue(a, v, error)) return false;
    values.push_back(std::move(v));
  }
  if (target.component) {
    bool called = false;
    // The lambda writes to a local variable that is read on the next line, so this relies on
    // Dispatch running it before it returns.
    Runtime::Dispatch([&] { called = ComponentRegistry::Call(*target.component, op, values); });
    if (!called)
      return error = "'" + targetText + "' cannot take " + op + " with " + std::to_string(values.size()) + " argument(s)", false;
    return true;
  }
  if (!target.object) return error = "'" + targetText + "' is a value, not an object", false;
  bool any = false;
  GameObject* object = target.object;
  Runtime::Dispatch([&] {
    // Index loop that stops once the object is gone: an operation may add components or load
    // another scene.
    for (size_t i = 0; i < object->components().size() && !object->destroyed(); ++i) {
      Component* c = object->components()[i].get();
      if (c->destroyed()) continue;
      const ComponentType* type = ComponentRegistry::Of(*c);
      // Every component offering the operation receives it, not just the first. The |= does not
      // short-circuit, so the call is made even when an earlier one has already succeeded.
      if (type && type->Op(op)) any |= ComponentRegistry::Call(*c, op, values);
    }
  });
  if (!any) return error = "nothing on '" + targetText + "' offers " + op + " with these arguments", false;
  return true;
}

// Takes ten frames: one for the press, eight for the moves and one for the release. The start
// point is read once at the beginning and the target is not touched after that, so it may move or
// be destroyed during the drag.
bool ScriptRunner::Drag(const Target& target, float x, float y, std::string& error) {
  if (!target.object) return error = "drag needs an object", false;
  Vector2 from;
  if (!EventSystem::ScreenCenterOf(*target.object, from)) return error = "drag target has no screen rect", false;
  InputFeed::PointerDown(from.x, from.y);
  Frame();
  constexpr int kSteps = 8;
  // Starts at 1 because the press already happened at the start point. Dragging from 100 to 500
  // moves to 150, 200 and so on, and the eighth step reaches 500 before the release.
  for (int i = 1; i <= kSteps; ++i) {
    const float f = static_cast<float>(i) / kSteps;
    InputFeed::PointerMove(from.x + (x - from.x) * f, from.y + (y - from.y) * f);
    Frame();
  }
  InputFeed::PointerUp(x, y);
  Frame();
  return true;
}

bool ScriptRunner::StoreCommand(const std::vector<Token>& t, std::string& error) {
  if (t.size() == 2 && t[1].text == "clear") {
    Store::DeleteAll();
    return true;
  }
  if (t.size() == 3 && t[1].text == "delete") {
    Store::DeleteKey(t[2].text);
    return true;
  }
  if (t.size() == 5 && t[1].text == "set") {
    if (t[3].text == "int") {
      long long v;
      if (!ParseInt(t[4].text, v) || v < INT32_MIN || v > INT32_MAX)
        return error = "store set " + t[2].text + " int needs a 32-bit whole number", false;
      Store::SetInt(t[2].text, static_cast<int>(v));
      return true;
    }
    // The value is stored as text whether or not it is quoted, so `store set K text 42` must later
    // be expected as "42" in quotes.
    if (t[3].text == "text") {
      Store::SetString(t[2].text, t[4].text);
      return true;
    }
  }
  error = "store takes set KEY int|text VALUE, delete KEY or clear";
  return false;
}

// A field that resolved to a value is used as it is. For a component target the Text is looked for
// on that component's object, so any component beside the Text will do.
bool ScriptRunner::ReadText(const Target& target, const std::string& targetText, std::string& out,
                            std::string& error) const {
  if (target.isValue) return out = target.value, true;
  if (target.object)
    if (const Text* text = target.object->GetComponent<Text>()) return out = text->text(), true;
  return error = "'" + targetText + "' has no Text", false;
}

bool ScriptRunner::ReadFieldValue(const std::string& targetText, std::string& out, std::string& error) const {
  // A field target reads as its value; an object or component as its path.
  Target target;
  if (!Resolve(targetText, target, error)) return false;
  if (target.isValue) return out = target.value, true;
  out = target.object ? target.object->Path() : "null";
  return true;
}

// Checks once, at this moment, and runs no frames: a script has to step the game far enough first.
// A failed check says both what was found and what was expected.
bool ScriptRunner::Expect(const std::vector<Token>& t, std::string& error) {
  if (t.size() < 3) return error = "expect what?", false;
  const std::string& what = t[1].text;
  if (what == "store") {
    const std::string& key = t[2].text;
    if (t.size() == 4 && (t[3].text == "absent" || t[3].text == "present")) {
      const bool want = t[3].text == "present";
      if (Store::HasKey(key) != want)
        return error = "store " + key + " is " + (want ? "absent" : "present (" + StoredAsText(key) + ")"), false;
      return true;
    }
    if (t.size() != 5 || t[3].text != "==") return error = "expect store KEY == VALUE | absent | present", false;
    if (!Store::HasKey(key)) return error = "store " + key + " is absent, expected " + t[4].text, false;
    const std::string found = StoredAsText(key);
    // Quotes are put back so that the type is compared along with the value: an integer key
    // holding 42 matches 42 but not "42", and a text key the other way round. The comparison is of
    // text, so 042 does not match 42.
    const std::string want = t[4].quoted ? "\"" + t[4].text + "\"" : t[4].text;
    if (found != want) return error = "store " + key + " == " + found + ", expected " + want, false;
    return true;
  }
  if (what == "pending" || what == "shown") {
    // Local notifications waiting for their time, or shown since the start or the last restart.
    const std::vector<PendingNotification>& list = what == "pending" ? Notifications::pending() : Notifications::shown();
    if (t.size() == 5 && t[2].text == "count" && t[3].text == "==") {
      long long want;
      if (!ParseInt(t[4].text, want)) return error = "expect " + what + " count == N", false;
      if (static_cast<long long>(list.size()) != want)
        return error = std::to_string(list.size()) + " notifications " + what + ", expected " + t[4].text, false;
      return true;
    }
    if (t.size() != 5 || t[3].text != "at")
      return error = "expect " + what + " \"TITLE\" at 2026-12-22T14:15:00 | count == N", false;
    uint64_t at;
    if (!Clock::ParseDateTime(t[4].text, at)) return error = "'" + t[4].text + "' is not a date and time", false;
    // Both times are cut to whole seconds, because a time written in a script has no fraction
    // while a delivery time may have one.
    for (const PendingNotification& n : list)
      if (n.title == t[2].text && n.deliveryTicks / Clock::kTicksPerSecond == at / Clock::kTicksPerSecond) return true;
    std::string found;
    for (const PendingNotification& n : list) found += " \"" + n.title + "\" at " + Notifications::LocalTimeText(n.deliveryTicks) + ";";
    return error = "no notification \"" + t[2].text + "\" " + what + " at " + t[4].text + " (" + what + ":" + found + ")", false;
  }
  if (what == "opened") {
    // Addresses opened through the device since the start or the last restart; they are settings
    // and never in the log, so scripts read them here.
    const std::vector<std::string>& opened = Device::openedUrls();
    if (t.size() == 5 && t[2].text == "count" && t[3].text == "==") {
      long long want;
      if (!ParseInt(t[4].text, want)) return error = "expect opened count == N", false;
      if (static_cast<long long>(opened.size()) != want)
        return error = std::to_string(opened.size()) + " addresses opened, expected " + t[4].text, false;
      return true;
    }
    if (t.size() != 3) return error = "expect opened \"ADDRESS\" | count == N", false;
    if (std::find(opened.begin(), opened.end(), t[2].text) == opened.end())
      return error = "\"" + t[2].text + "\" was not opened (" + std::to_string(opened.size()) + " opened)", false;
    return true;
  }
  if (what == "spoken") {
    // Texts read aloud (headless: what would have been spoken) since the start, the last restart
    // or the last `spoken clear`.
    const std::vector<std::string>& spoken = Speech::spoken();
    if (t.size() == 5 && t[2].text == "count" && t[3].text == "==") {
      long long want;
      if (!ParseInt(t[4].text, want)) return error = "expect spoken count == N", false;
      if (static_cast<long long>(spoken.size()) != want)
        return error = std::to_string(spoken.size()) + " texts spoken, expected " + t[4].text, false;
      return true;
    }
    if (t.size() == 5 && t[2].text == "last" && t[3].text == "==") {
      // Checked first because back() is undefined on an empty list.
      if (spoken.empty()) return error = "nothing was spoken, expected \"" + t[4].text + "\"", false;
      if (spoken.back() != t[4].text)
        return error = "last spoken \"" + spoken.back() + "\", expected \"" + t[4].text + "\"", false;
      return true;
    }
    if (t.size() != 3) return error = "expect spoken \"TEXT\" | last == \"TEXT\" | count == N", false;
    if (std::find(spoken.begin(), spoken.end(), t[2].text) == spoken.end())
      return error = "\"" + t[2].text + "\" was not spoken (" + std::to_string(spoken.size()) + " spoken)", false;
    return true;
  }
  if (what == "volume") {
    // What the music or the sound group plays at, after the settings: 0..1.
    double want;
    if (t.size() != 5 || (t[2].text != "music" && t[2].text != "sound") || t[3].text != "==" ||
        !ParseNumber(t[4].text, want))
      return error = "expect volume music|sound == X", false;
    const double found = AudioSource::groupVolume(t[2].text == "music");
    // Allows for rounding between the decimal in the script and the volume worked out in the game:
    // for an expected 0.7, 0.70005 passes and 0.7002 does not.
    if (std::fabs(found - want) > 1e-4)
      return error = t[2].text + " volume is " + std::to_string(found) + ", expected " + t[4].text, false;
    return true;
  }
  if (what == "text") {
    if (t.size() != 5 || t[3].text != "==") return error = "expect text TARGET == \"TEXT\"", false;
    Target target;
    std::string found;
    if (!Resolve(t[2].text, target, error) || !ReadText(target, t[2].text, found, error)) return false;
    if (found != t[4].text) return error = "text of " + t[2].text + " is \"" + found + "\", expected \"" + t[4].text + "\"", false;
    return true;
  }
  if (what == "active" || what == "interactable") {
    bool want;
    if (t.size() != 4 || !ParseBool(t[3].text, want)) return error = "expect " + what + " TARGET true|false", false;
    Target target;
    if (!Resolve(t[2].text, target, error)) return false;
    if (!target.object) return error = t[2].text + " is not an object", false;
    bool is;
    if (what == "active") {
      is = target.object->activeInHierarchy();
    } else {
      // Only a Button is looked at here, not a Toggle. The answer does not depend on the object
      // being shown; that is what `active` checks.
      const Button* b = target.object->GetComponent<Button>();
      if (!b) return error = t[2].text + " has no Button", false;
      is = b->IsInteractable();
    }
    if (is != want) return error = t[2].text + " is " + (is ? "" : "not ") + what + ", expected " + t[3].text, false;
    return true;
  }
  if (what == "field") {
    static const char* kOps[] = {"==", "!=", "<", "<=", ">", ">="};
    const bool knownOp = t.size() == 5 && std::find(std::begin(kOps), std::end(kOps), t[3].text) != std::end(kOps);
    if (!knownOp) return error = "expect field TARGET ==|!=|<|<=|>|>= VALUE", false;
    std::string found;
    if (!ReadFieldValue(t[2].text, found, error)) return false;
    const std::string& op = t[3].text;
    float a, b;
    // Quoting the expected value forces a comparison as text, where "2" and "2.0" differ. `a` and
    // `b` are filled in only when this is true, so they must not be read otherwise.
    const bool numbers = !t[4].quoted && ParseFloat(found, a) && ParseFloat(t[4].text, b);
    bool holds;
    if (numbers) {
      // Numbers compare by value, so "2" equals "2.0" and 17.0699 equals 17.07.
      const bool equal = std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b));
      // The tolerance grows with the expected value: it is 0.0001 up to 1 and 0.1 at 1000. <= and
      // >= include it, while < and > do not, so 999.95 counts as equal to 1000 and also as less
      // than it.
      holds = op == "==" ? equal : op == "!=" ? !equal : op == "<" ? a < b : op == "<=" ? a <= b || equal
              : op == ">" ? a > b : a >= b || equal;
    } else if (op == "==" || op == "!=") {
      holds = (found == t[4].text) == (op == "==");
    } else {
      // Order has no meaning for text or object paths, so < and the like are an error here and not
      // simply a check that fails.
      return error = "field " + t[2].text + " holds " + found + ", which is not a number to compare", false;
    }
    if (!holds) return error = "field " + t[2].text + " is " + found + ", expected " + op + " " + t[4].text, false;
    return true;
  }
  if (what == "log") {
    if (t.size() != 3) return error = "expect log \"LINE\"", false;
    for (const LogLine& l : Log::Captured())
      if (l.text == t[2].text) return true;
    return error = "no log line \"" + t[2].text + "\"", false;
  }
  if (what == "log-count") {
    long long want;
    if (t.size() != 5 || t[3].text != "==" || !ParseInt(t[4].text, want))
      return error = "expect log-count \"LINE\" == N", false;
    long long n = 0;
    // Counts whole lines that match exactly, adding 1 for each true comparison, since the last
    // `log clear`.
    for (const LogLine& l : Log::Captured()) n += l.text == t[2].text;
    if (n != want) return error = "log line \"" + t[2].text + "\" written " + std::to_string(n) + " times, expected " + t[4].text, false;
    return true;
  }
  if (what == "log-containing") {
    // Lines holding the text anywhere: what must never reach the log (a token, a key).
    long long want;
    // An empty text is refused because it would be found in every line and make the count
    // meaningless.
    if (t.size() != 5 || t[3].text != "==" || !ParseInt(t[4].text, want) || t[2].text.empty())
      return error = "expect log-containing \"TEXT\" == N", false;
    long long n = 0;
    for (const LogLine& l : Log::Captured()) n += l.text.find(t[2].text) != std::string::npos;
    if (n != want)
      return error = std::to_string(n) + " log line(s) hold \"" + t[2].text + "\", expected " + t[4].text, false;
    return true;
  }
  if (what == "colour") {
    // The colour a mesh is drawn in (a skin tint, a hair material), as #rrggbb.
    if (t.size() != 5 || t[3].text != "==") return error = "expect colour TARGET == \"#rrggbb\"", false;
    Target target;
    if (!Resolve(t[2].text, target, error)) return false;
    const MeshRenderer* r = target.object ? target.object->GetComponent<MeshRenderer>() : nullptr;
    if (!r) return error = t[2].text + " has no MeshRenderer", false;
    const Color c = r->color();
    // Clamping comes before scaling so that a colour brighter than 1 still gives two hex digits
    // and the text fits its eight characters, the closing zero included. 0.5 becomes 127.5, is
    // rounded to 128 and prints as 80.
    auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char found[8];
    std::snprintf(found, sizeof found, "#%02x%02x%02x", channel(c.r), channel(c.g), channel(c.b));
    std::string want = t[4].text;
    // The found colour is printed in lower case, so the expected one is lowered to match and
    // #FFAA00 works as well. The unsigned char parameter matters: tolower is undefined for a
    // negative char.
    std::transform(want.begin(), want.end(), want.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (want != found) return error = "colour of " + t[2].text + " is " + found + ", expected " + want, false;
    return true;
  }
  error = "expect takes store, pending, shown, text, active, interactable, field, colour, log, log-count or log-containing";
  return false;
}

// Writes to standard output and checks nothing, so an empty list prints nothing and still passes.
// The output is flushed each time so that it appears at once even when it goes to a file or a
// pipe.
bool ScriptRunner::Print(const std::vector<Token>& t, std::string& error) {
  if (t.size() == 2 && t[1].text == "spoken") {
    for (const std::string& s : Speech::spoken()) std::printf("spoken: %s\n", s.c_str());
    std::fflush(stdout);
    return true;
  }
  if (t.size() == 2 && t[1].text == "notifications") {
    for (const PendingNotification& n : Notifications::pending())
      std::printf("notification %d at %s on %s: %s | %s | icons %s, %s\n", n.id,
                  Notifications::LocalTimeText(n.deliveryTicks).c_str(), n.channel.c_str(), n.title.c_str(),
                  n.text.c_str(), n.smallIcon.c_str(), n.largeIcon.c_str());
    std::fflush(stdout);
    return true;
  }
  if (t.size() == 2 && t[1].text == "log") {
    for (const LogLine& l : Log::Captured()) std::printf("%s%s\n", l.error ? "ERROR: " : "", l.text.c_str());
    std::fflush(stdout);
    return true;
  }
  if (t.size() != 3) return error = "print store KEY | text TARGET | field TARGET | log | notifications", false;
  std::string out;
  if (t[1].text == "store") {
    // A missing key is printed and is not a failure, unlike in `expect store`. The bare word
    // cannot be confused with a stored text, because StoredAsText puts quotes round texts.
    out = Store::HasKey(t[2].text) ? StoredAsText(t[2].text) : "absent";
  } else if (t[1].text == "text") {
    Target target;
    if (!Resolve(t[2].text, target, error) || !ReadText(target, t[2].text, out, error)) return false;
  } else if (t[1].text == "field") {
    if (!ReadFieldValue(t[2].text, out, error)) return false;
  } else {
    return error = "print takes store, text, field or log", false;
  }
  std::printf("%s %s = %s\n", t[1].text.c_str(), t[2].text.c_str(), out.c_str());
  std::fflush(stdout);
  return true;
}

}  // namespace pt
