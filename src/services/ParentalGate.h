#pragma once
// The parental gate: every action that leaves the game or cannot be undone runs only after a
// grown-up answers a written-out task on this panel. A wrong answer closes the gate and drops the
// action; three wrong answers in a row lock it for a minute. The tries and the lock are
// class-wide, so leaving the scene and coming back neither resets nor skips them.
//
// Any component gates an action with
//   ParentalGate::Ask(*this, [this] { Device::OpenURL(link); }, "privacy link");
// and scene data gates a binding with a GatedAction (its onPassed runs after the gate). A scene
// offers the gate by placing templates/ui/parental_gate.json once, at the root.
#include <functional>
#include <string>
#include <string_view>

#include "platform/scene.h"
#include "platform/ui.h"
#include "services/GateTask.h"

namespace pt {

class ParentalGate : public Component {
 public:
  static constexpr int kTriesBeforeLock = 3;
  static constexpr float kLockSeconds = 60;
  static constexpr size_t kMaxDigits = 4;

  GameObject* panel = nullptr;   // the dimmed card with the keypad, hidden until asked
  Text* question = nullptr;
  Text* entry = nullptr;         // the digits typed so far
  GameObject* keypad = nullptr;  // hidden while the gate is locked

  static ParentalGate* Instance;  // the playing scene's gate, or null

  // Opens the playing scene's gate for `onPassed`, which runs once if the right answer comes and
  // `owner` is still there. Without a gate in the scene, or while it is locked, the action is
  // dropped with a trace line. `what` names the action in the log. Returns whether a task was
  // shown.
  static bool Ask(const Component& owner, std::function<void()> onPassed, std::string_view what);
  static bool IsLocked();

  bool Open(const Component& owner, std::function<void()> onPassed, std::string_view what);
  void Digit(int digit);
  void Erase();
  void Submit();
  void Close();  // the close control: drops the action, counts as no try

  bool isOpen() const;
  const GateTask& task() const { return task_; }
  // The digits the automation driver types to pass the gate.
  const std::string& expectedAnswer() const { return task_.answer; }

  void Awake() override;
  void OnDestroy() override;
  static void ResetClassState();  // an app restart

 private:
  void Hide();
  void ShowEntry();

  GateTask task_;
  std::string typed_;
  std::string what_;
  std::function<void()> onPassed_;
  ObjectRef owner_;
};

}  // namespace pt
