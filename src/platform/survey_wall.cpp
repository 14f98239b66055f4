/*
 * Runs the survey wall from one shared state block, in one of two modes: a scripted wall that
 * tests steer, or a desktop panel of picture polls. The game's calls change that state, and what
 * the game should hear goes into a queue that DeliverQueued later empties to the listener. On the
 * desktop, ShowRewardCenter builds the panel, its buttons lead to Answer, Collect and Close, and
 * ShowStep redraws after each answer. Collect writes today's number to the Store, which withdraws
 * the offer until the day number changes.
 */
#include "platform/survey_wall.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "platform/data.h"
#include "platform/file_text.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace pt {
namespace {

constexpr const char* kPanelTemplate = "templates/shell/survey_wall.json";
constexpr const char* kPollsFile = "surveys/polls.json";
// The table of button handlers in OpenDesktopPanel has to grow with this count, since an entry
// without an initialiser would be a null function pointer.
constexpr int kAnswers = 3;
// The error text in ReadPolls spells this limit out as 10, so change both together.
constexpr size_t kMaxPolls = 10;

struct PollAnswer {
  std::string word;
  std::string picture;
};

struct Poll {
  std::string question;
  PollAnswer answers[kAnswers];
};

struct Callback {
  std::string operation;
  std::string argument;
};

struct WallState {
  bool desktop = false;
  bool scriptedOffer = false;
  bool initialised = false;
  bool paused = false;
  bool scriptedOpen = false;
  std::string listener;
  std::string barText = "Surveys";
  Color barColor = Color(0x21 / 255.0f, 0x15 / 255.0f, 0x48 / 255.0f, 1);
  Color barTextColor = Color::white();
  std::vector<Callback> queue;

  // The desktop wall.
  bool pollsRead = false;
  std::vector<Poll> polls;
  // Meaningful only while polls is not empty: ReadPolls sets it last, after every poll has passed.
  int coins = 0;
  // A reference rather than a pointer, so that open() and the button handlers see null once the
  // panel object is gone.
  ObjectRef panel;
  int step = 0;  // the poll on show; polls.size() is the thank-you page
};

WallState& W() {
  static WallState w;
  return w;
}

// The static's initialiser runs once, so the restart handler is registered a single time however
// often this is called.
void EnsureHooked() {
  static const bool hooked = [] {
    Runtime::OnRestart([] { SurveyWall::Reset(); });
    return true;
  }();
  (void)hooked;
}

// Hooks here as well as in Initialise, because the script calls can queue something before the
// wall is initialised, and a restart must drop that too.
void Queue(std::string operation, std::string argument = {}) {
  EnsureHooked();
  W().queue.push_back({std::move(operation), std::move(argument)});
}

// The file is ours, but a broken one must leave the wall without an offer rather than half-made.
void ReadPolls() {
  WallState& w = W();
  if (w.pollsRead) return;
  // Set before the file is read, so a missing or broken file is logged once and not again at each
  // offer check. Reset and UseDesktopBehaviour clear it to force a new read.
  w.pollsRead = true;
  w.polls.clear();
  std::string text, why;
  if (!detail::ReadText(Resources::ResolvePath(kPollsFile), text, &why)) {
    Log::Error(std::string(kPollsFile) + ": cannot read the polls: " + why);
    return;
  }
  // With exceptions off, a syntax error yields a discarded value, which then fails the is_object
  // check below. The last argument lets the file hold comments.
  const auto doc = nlohmann::json::parse(text, nullptr, false, true);
  // Also drops the polls already accepted: if the third of five is malformed, the first two go as
  // well, and DesktopOffer then finds an empty list.
  auto fail = [&w](const std::string& at, const std::string& what) {
    Log::Error(std::string(kPollsFile) + ": " + at + ": " + what + "; the wall has no offer");
    w.polls.clear();
  };
  if (!doc.is_object() || !doc.contains("coins") || !doc["coins"].is_number_integer() || !doc.contains("polls") ||
      !doc["polls"].is_array())
    return fail("$", "expected {\"coins\": whole number, \"polls\": [...]}");
  // Read wide and range-checked before narrowing, so 5000000000 is refused instead of being cut
  // down to some other int.
  const long long coins = doc["coins"].get<long long>();
  if (coins < 1 || coins > 10000) return fail("$.coins", "expected 1 to 10000");
  const auto& list = doc["polls"];
  if (list.empty() || list.size() > kMaxPolls) return fail("$.polls", "expected 1 to 10 polls");
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string at = "$.polls[" + std::to_string(i) + "]";
    const auto& p = list[i];
    if (!p.is_object() || !p.contains("question") || !p["question"].is_string() || !p.contains("answers") ||
        !p["answers"].is_array() || p["answers"].size() != kAnswers)
      return fail(at, "expected {\"question\": text, \"answers\": three {\"word\", \"picture\"}}");
    Poll poll;
    poll.question = p["question"].get<std::string>();
    for (int a = 0; a < kAnswers; ++a) {
      const auto& e = p["answers"][static_cast<size_t>(a)];
      if (!e.is_object() || !e.contains("word") || !e["word"].is_string() || !e.contains("picture") ||
          !e["picture"].is_string())
        return fail(at + ".answers[" + std::to_string(a) + "]", "expected {\"word\": text, \"picture\": text}");
      poll.answers[a] = {e["word"].get<std::string>(), e["picture"].get<std::string>()};
    }
    w.polls.push_back(std::move(poll));
  }
  w.coins = static_cast<int>(coins);
}

// Whole local days since the start of year 1, so the number changes at local midnight. 2024-01-01
// gives 738885.
int Today() { return static_cast<int>(Clock::NowTicks() / Clock::kTicksPerSecond / 86400); }

bool DesktopOffer() {
  ReadPolls();
  // An absent key reads as 0, which no present-day date equals, so a new save has an offer. The
  // test is for a different day, not a later one: setting the clock back also brings the offer
  // back.
  return !W().polls.empty() && Store::GetInt(SurveyWall::kDayKey) != Today();
}

GameObject* Panel() { return W().panel.get(); }

// Paths are relative to the panel's root. Null covers both a closed panel and a path that is not
// there, so callers test one result.
GameObject* Child(std::string_view path) {
  GameObject* panel = Panel();
  Transform* t = panel ? panel->transform().Find(path) : nullptr;
  return t ? &t->gameObject() : nullptr;
}

void SetText(std::string_view path, std::string_view text) {
  if (GameObject* o = Child(path))
    if (Text* t = o->GetComponent<Text>()) t->setText(text);
}

void ShowStep() {
  WallState& w = W();
  // Steps run from 0 to polls.size(). With 3 polls, steps 0 to 2 read "1 of 3" to "3 of 3", and
  // step 3 is the thank-you page.
  const bool thanks = w.step >= static_cast<int>(w.polls.size());
  if (GameObject* o = Child("Card/Poll")) o->SetActive(!thanks);
  if (GameObject* o = Child("Card/Thanks")) o->SetActive(thanks);
  if (thanks) {
    SetText("Card/Thanks/Amount", "+" + std::to_string(w.coins));
    // Must leave here: on the thank-you page, step is one past the last poll and may not index the
    // list.
    return;
  }
  const Poll& poll = w.polls[static_cast<size_t>(w.step)];
  SetText("Card/Poll/Step", std::to_string(w.step + 1) + " of " + std::to_string(w.polls.size()));
  SetText("Card/Poll/Question", poll.question);
  for (int a = 0; a < kAnswers; ++a) {
    const std::string at = "Card/Poll/Answers/Answer" + std::to_string(a);
    SetText(at + "/Word", poll.answers[a].word);
    if (GameObject* o = Child(at + "/Picture"))
      if (Image* image = o->GetComponent<Image>()) image->SetSpriteByPath(poll.answers[a].picture);
  }
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything. A missing child
// or button is skipped without a log line.
void OnClick(std::string_view path, void (*fn)()) {
  if (GameObject* o = Child(path))
    if (Button* b = o->GetComponent<Button>()) b->onClickHandlers.Add(Handler(fn));
}

bool OpenDesktopPanel() {
  WallState& w = W();
  const Template* tpl = Resources::LoadTemplate(kPanelTemplate);
  if (!tpl || !Scene::HasCurrent()) {
    Log::Error("survey wall: the panel cannot be shown");
    return false;
  }
  GameObject* panel = Scene::Current().Instantiate(*tpl->root());
  if (!panel) return false;
  // Has to be stored before the lines below, because Child searches from this reference.
  w.panel = ObjectRef(panel);
  w.step = 0;
  // The bar's text and colours are copied only while opening, so a later setter call shows on the
  // next panel, not on this one.
  if (GameObject* bar = Child("Card/NavBar"))
    if (Image* image = bar->GetComponent<Image>()) image->color = w.barColor;
  if (GameObject* title = Child("Card/NavBar/Title"))
    if (Text* t = title->GetComponent<Text>()) {
      t->setText(w.barText);
      t->color = w.barTextColor;
    }
  for (int a = 0; a < kAnswers; ++a) {
    // The handlers cannot capture the loop index, so each answer has its own function with the
    // number written in.
    static void (*const kAnswer[kAnswers])() = {[] { SurveyWall::Answer(0); }, [] { SurveyWall::Answer(1); },
                                                 [] { SurveyWall::Answer(2); }};
    OnClick("Card/Poll/Answers/Answer" + std::to_string(a), kAnswer[a]);
  }
  OnClick("Card/NavBar/Close", [] { SurveyWall::Close(); });
  OnClick("Card/Thanks/Collect", [] { SurveyWall::Collect(); });
  ShowStep();
  return true;
}

void ClosePanel() {
  WallState& w = W();
  if (GameObject* panel = Panel()) panel->scene().Destroy(panel);
  // Cleared right away, so open() turns false without depending on when Destroy takes effect.
  w.panel = ObjectRef();
}

bool ParseColor(std::string_view hex, Color& out) {
  if (hex.size() != 7 || hex[0] != '#') return false;
  // A string_view need not end in a zero byte, while FromHex is given a C string, hence the copy.
  const std::string text(hex);
  return Color::FromHex(text.c_str(), out);
}

// The listener by name, anywhere in the playing scene.
GameObject* FindListener(const std::string& name) {
  if (!Scene::HasCurrent() || name.empty()) return nullptr;
  // Objects marked destroyed can still be in the list and are passed over. If several share the
  // name, the first in list order is the listener.
  for (const auto& o : Scene::Current().objects())
    if (!o->destroyed() && o->name() == name) return o.get();
  return nullptr;
}

}  // namespace

void SurveyWall::Initialise(std::string_view apiKey, std::string_view userId) {
  EnsureHooked();
  WallState& w = W();
  if (apiKey.empty() || userId.empty()) {
    Log::Error("survey wall: not initialised: the key or the user id is missing");
    return;
  }
  // Availability is compared before and after the flag is set, so the offer is announced only when
  // it newly appears; a second Initialise with an offer already there queues nothing.
  const bool had = IsSurveyAvailable();
  w.initialised = true;
  Log::Trace("survey wall: initialised");
  if (!had && IsSurveyAvailable()) Queue("OnSurveyAvailable", w.desktop ? "picture polls" : "scripted survey");
}

bool SurveyWall::initialised() { return W().initialised; }

// Only the name is kept and it is looked up at delivery, so the object may be created later than
// this call.
void SurveyWall::SetListener(std::string_view objectName) { W().listener = std::string(objectName); }
void SurveyWall::SetNavigationBarText(std::string_view text) { W().barText = std::string(text); }

void SurveyWall::SetNavigationBarColor(std::string_view hex) {
  if (!ParseColor(hex, W().barColor)) Log::Error("survey wall: the bar colour is not #rrggbb; it stays as it was");
}

void SurveyWall::SetNavigationBarTextColor(std::string_view hex) {
  if (!ParseColor(hex, W().barTextColor))
    Log::Error("survey wall: the bar's text colour is not #rrggbb; it stays as it was");
}

// Holds back delivery and new openings only. Callbacks still collect in the queue and go out after
// Resume, and a panel already open keeps working.
void SurveyWall::Pause() {
  W().paused = true;
  Log::Trace("survey wall: paused");
}

void SurveyWall::Resume() {
  W().paused = false;
  Log::Trace("survey wall: resumed");
}

bool SurveyWall::paused() { return W().paused; }

bool SurveyWall::IsSurveyAvailable() {
  const WallState& w = W();
  if (!w.initialised) return false;
  // On the desktop the first call here may read the polls file, as DesktopOffer loads it on
  // demand.
  return w.desktop ? DesktopOffer() : w.scriptedOffer;
}

void SurveyWall::ShowRewardCenter() {
  WallState& w = W();
  if (w.paused) {
    Log::Trace("survey wall: paused; the reward centre stays closed");
    return;
  }
  if (open()) return;
  if (!IsSurveyAvailable()) {
    Log::Trace("survey wall: no survey available");
    return;
  }
  if (w.desktop) {
    if (!OpenDesktopPanel()) return;
  } else {
    w.scriptedOpen = true;
  }
  Log::Trace("survey wall: reward centre shown");
  // Reached only once the centre is open; a panel that failed to build has returned above and
  // reports nothing.
  Queue("OnRewardCenterOpened");
}

bool SurveyWall::open() {
  const WallState& w = W();
  return w.desktop ? w.panel.get() != nullptr : w.scriptedOpen;
}

void SurveyWall::DeliverQueued() {
  WallState& w = W();
  if (w.queue.empty() || w.paused) return;
  std::vector<Callback> due;
  // The queue is emptied before the listeners run, so whatever they queue in response waits for
  // the next call and cannot disturb this loop.
  due.swap(w.queue);
  for (const Callback& c : due) {
    // Looked up again for each callback, since an earlier one may have destroyed the listener or
    // named another.
    GameObject* listener = FindListener(w.listener);
    if (!listener) {
      Log::Trace("survey wall: no listener for " + c.operation);
      // A callback without a listener is dropped, not kept for a later frame.
      continue;
    }
    listener->SendMessage(c.operation, c.argument);
  }
}

void SurveyWall::UseDesktopBehaviour() {
  ClosePanel();
  W().desktop = true;
  W().pollsRead = false;
}

void SurveyWall::SetScripted(bool available) {
  WallState& w = W();
  ClosePanel();
  // Asked before the mode changes, so going from a desktop offer to a scripted one is not
  // announced as new.
  const bool had = IsSurveyAvailable();
  w.desktop = false;
  w.scriptedOffer = available;
  if (!had && IsSurveyAvailable()) Queue("OnSurveyAvailable", "scripted survey");
}

void SurveyWall::ScriptReward(std::string quantity) { Queue("OnReward", std::move(quantity)); }

void SurveyWall::ScriptClose() {
  WallState& w = W();
  if (!w.scriptedOpen) return;
  w.scriptedOpen = false;
  Queue("OnRewardCenterClosed");
}

void SurveyWall::Answer(int index) {
  WallState& w = W();
  // Late clicks are ignored: without a panel, or past the last poll, step must not move beyond
  // polls.size().
  if (!Panel() || index < 0 || index >= kAnswers || w.step >= static_cast<int>(w.polls.size())) return;
  // Which picture was picked is the child's own business: it is neither kept nor told.
  Log::Trace("survey wall: poll " + std::to_string(w.step + 1) + " answered");
  ++w.step;
  ShowStep();
}

void SurveyWall::Collect() {
  WallState& w = W();
  if (!Panel() || w.step < static_cast<int>(w.polls.size())) return;
  // The day is stored before the reward is queued, so the offer is already gone when the listener
  // hears of it. ClosePanel then makes a second Collect return early, and a round is reported
  // once.
  Store::SetInt(kDayKey, Today());
  Log::Trace("survey wall: round finished, " + std::to_string(w.coins) + " coins reported");
  ClosePanel();
  Queue("OnReward", std::to_string(w.coins));
  Queue("OnRewardCenterClosed");
}

void SurveyWall::Close() {
  WallState& w = W();
  if (!Panel()) return;
  // Closing the thank-you page still pays what was earned.
  if (w.step >= static_cast<int>(w.polls.size())) return Collect();
  ClosePanel();
  Log::Trace("survey wall: closed before the end");
  Queue("OnRewardCenterClosed");
}

void SurveyWall::Reset() {
  WallState& w = W();
  // Drops the reference only; the panel object is left to its scene.
  w.panel = ObjectRef();
  w.initialised = false;
  w.paused = false;
  w.scriptedOpen = false;
  w.listener.clear();
  w.queue.clear();
  // These three values repeat the defaults in WallState and must be changed along with them.
  w.barText = "Surveys";
  w.barColor = Color(0x21 / 255.0f, 0x15 / 255.0f, 0x48 / 255.0f, 1);
  w.barTextColor = Color::white();
  w.pollsRead = false;
}

}  // namespace pt
