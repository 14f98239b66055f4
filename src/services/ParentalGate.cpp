/*
 * Holds one pending action at a time while a grown-up answers a task. Ask finds the scene's gate
 * and hands over to Open, which stores the action and its owner and shows a fresh task. Digit and
 * Erase edit the typed answer, and Submit or Close ends the request. The count of wrong answers
 * and the lock live outside the component, so every gate shares them.
 */
#include "services/ParentalGate.h"

#include <utility>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/time.h"

namespace pt {
namespace {

struct GateState {
  int wrongInARow = 0;
  float lockedUntil = -1;     // unscaled app time
  std::string lastQuestion;   // never asked twice in a row, across scenes too
};

GateState& G() {
  static GateState g;
  return g;
}

}  // namespace

ParentalGate* ParentalGate::Instance = nullptr;

// The starting value of -1 lies before any app time, so a fresh state is unlocked. A lock set at
// 100 s holds until 160 s and is over at exactly 160.
bool ParentalGate::IsLocked() { return Time::unscaledTime() < G().lockedUntil; }

bool ParentalGate::Ask(const Component& owner, std::function<void()> onPassed, std::string_view what) {
  if (!Instance) {
    Log::Trace("ParentalGate: no gate in this scene, " + std::string(what) + " not done");
    return false;
  }
  return Instance->Open(owner, std::move(onPassed), what);
}

bool ParentalGate::Open(const Component& owner, std::function<void()> onPassed, std::string_view what) {
  what_ = std::string(what);
  owner_ = ObjectRef(&owner.gameObject());
  typed_.clear();
  if (panel) panel->SetActive(true);
  // A locked gate still opens its panel, but only to show the waiting message. Any action kept
  // from an earlier request is dropped here, so it cannot run later.
  if (IsLocked()) {
    onPassed_ = nullptr;
    if (question) question->setText("Too many tries.\nPlease wait a minute and try again.");
    if (keypad) keypad->SetActive(false);
    if (entry) entry->setText("");
    Log::Trace("ParentalGate locked: " + what_ + " not done");
    return false;
  }
  onPassed_ = std::move(onPassed);
  task_ = GateTask::Make(G().lastQuestion);
  G().lastQuestion = task_.question;
  if (question) question->setText(task_.question);
  if (keypad) keypad->SetActive(true);
  ShowEntry();
  Log::Trace("ParentalGate asked for " + what_);
  return true;
}

void ParentalGate::Digit(int digit) {
  // Extra keys are ignored rather than replacing earlier ones: with four digits typed, a fifth
  // changes nothing until Erase makes room.
  if (!isOpen() || IsLocked() || digit < 0 || digit > 9 || typed_.size() >= kMaxDigits) return;
  typed_ += static_cast<char>('0' + digit);
  ShowEntry();
}

void ParentalGate::Erase() {
  if (!typed_.empty()) typed_.pop_back();
  ShowEntry();
}

void ParentalGate::Submit() {
  if (!isOpen() || IsLocked()) return;
  // The action is taken out of the member before anything else happens, so a second Submit cannot
  // run it again.
  std::function<void()> action = std::move(onPassed_);
  onPassed_ = nullptr;
  // Compared before Hide, which clears both the typed digits and the task. The check for an empty
  // answer keeps a cleared task from matching an empty entry.
  const bool right = !task_.answer.empty() && typed_ == task_.answer;
  Hide();
  if (right) {
    G().wrongInARow = 0;
    Log::Trace("ParentalGate passed: " + what_);
    // Runs last, with the panel already hidden and the log line written, because the action may
    // itself ask the gate again and overwrite this request. If the owner is gone, the callback,
    // which may hold a pointer to it, is skipped.
    if (action && owner_.get()) action();
    return;
  }
  // Counts 1, 2, then 3, which locks. The count restarts at zero, so after the wait there are
  // three tries again.
  if (++G().wrongInARow >= kTriesBeforeLock) {
    G().wrongInARow = 0;
    G().lockedUntil = Time::unscaledTime() + kLockSeconds;
    Log::Trace("ParentalGate wrong answer, locked for a minute: " + what_ + " not done");
  } else {
    Log::Trace("ParentalGate wrong answer: " + what_ + " not done");
  }
}

void ParentalGate::Close() {
  if (!isOpen()) return;
  onPassed_ = nullptr;
  Hide();
  Log::Trace("ParentalGate closed: " + what_ + " not done");
}

bool ParentalGate::isOpen() const { return panel ? panel->activeSelf() : false; }

void ParentalGate::Hide() {
  typed_.clear();
  task_ = {};
  if (panel) panel->SetActive(false);
}

void ParentalGate::ShowEntry() {
  if (!entry) return;
  // Dots rather than the digits: a child watching sees how many, not which.
  std::string shown;
  for (size_t i = 0; i < typed_.size(); ++i) shown += i ? " *" : "*";
  entry->setText(shown);
}

void ParentalGate::Awake() {
  if (!panel) Log::Error("ParentalGate '" + gameObject().name() + "': 'panel' is not set");
  Instance = this;
  if (panel) panel->SetActive(false);
}

void ParentalGate::OnDestroy() {
  // A newer gate may already have registered itself, and its pointer must survive this one's end.
  if (Instance == this) Instance = nullptr;
}

void ParentalGate::ResetClassState() {
  Instance = nullptr;
  G() = GateState{};
}

PT_COMPONENT(ParentalGate) {
  t.field("panel", &ParentalGate::panel);
  t.field("question", &ParentalGate::question);
  t.field("entry", &ParentalGate::entry);
  t.field("keypad", &ParentalGate::keypad);
  t.op("Digit", &ParentalGate::Digit);
  t.op("Erase", &ParentalGate::Erase);
  t.op("Submit", &ParentalGate::Submit);
  t.op("Close", &ParentalGate::Close);
  t.statics(&ParentalGate::ResetClassState);
}

}  // namespace pt
