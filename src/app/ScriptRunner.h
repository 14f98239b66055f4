#pragma once
// The automation driver: plays the game from a line-based script without a window. Each line is
// one command; the first failed expectation stops the run, naming the line. See
// docs/automation.md for the language.
#include <string>
#include <vector>

#include "platform/scene.h"

namespace pt {

class ScriptRunner {
 public:
  struct Token {
    std::string text;
    bool quoted = false;
  };

  // What a script (or the command line) may ask for; beyond these a value is refused, never cut.
  static constexpr long long kMaxFrames = 1'000'000;  // about 4.6 hours of game at 60 frames a second
  static constexpr double kMinFramerate = 1, kMaxFramerate = 1000;
  static constexpr double kMaxTimeScale = 100;
  static constexpr double kMaxClockAdvanceSeconds = 100.0 * 365.25 * 86400;

  explicit ScriptRunner(float frameSeconds) : frameSeconds_(frameSeconds) {}
  // Runs the whole file: 0 when every line passed, 1 at the first failure, 2 when unreadable.
  int RunFile(const std::string& path);
  // One line; false with `error` filled when it failed. Exposed for tests of the driver itself.
  bool RunLine(const std::string& line, std::string& error);

  static std::vector<Token> Tokenize(const std::string& line, std::string& error);

 private:
  struct Target {
    GameObject* object = nullptr;
    Component* component = nullptr;
    bool isValue = false;  // a plain field value (number, text) rather than an object
    std::string value;
  };

  bool Execute(const std::vector<Token>& t, std::string& error);
  bool Resolve(const std::string& targetText, Target& out, std::string& error) const;
  bool RunFrames(long long count, std::string& error);
  bool ResolveOn(Component& component, const std::string& fieldPath, Target& out, std::string& error) const;
  bool LoadAsync(int index, std::string& error);
  bool Tap(const Target& target, const std::string& targetText, std::string& error);
  bool Call(const Target& target, const std::string& targetText, const std::string& op,
            const std::vector<Token>& args, std::string& error);
  bool Drag(const Target& target, float x, float y, std::string& error);
  bool Expect(const std::vector<Token>& t, std::string& error);
  bool Print(const std::vector<Token>& t, std::string& error);
  bool StoreCommand(const std::vector<Token>& t, std::string& error);
  bool ReadText(const Target& target, const std::string& targetText, std::string& out, std::string& error) const;
  bool ReadFieldValue(const std::string& targetText, std::string& out, std::string& error) const;
  void Frame();
  void ApplyRules();

  struct Rule {
    std::string field, value, button;
  };
  std::vector<Rule> rules_;

  float frameSeconds_;
  std::vector<std::string> pressedKeys_;  // `key NAME press`: released after the next frame
};

}  // namespace pt
