/*
 * Takes a race from the offer to the clean-up. Entering the trigger registers StartRace as the
 * hub's confirm action; after a short wait IniRace builds the field, and Update counts down to
 * LunchRace. Finishes then come in through CheckRace or, for stuck opponents, TrackStuck, and both
 * advance racenumber, which decides between Win and Lose. Either result starts a coroutine that
 * calls ResetRace, and only then can the race be offered again. The phase is held in settingUp_,
 * race, isStart and ended_ together.
 */
#include "minigames/RaceManager.h"

#include <cmath>

#include "minigames/PlayerRaceManager.h"
#include "minigames/TargetManager.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "player/CameraController.h"
#include "player/Character.h"
#include "player/PlayerInput.h"
#include "town/ManagerScene.h"

namespace pt {
namespace {

constexpr const char* kOffer = "win the race and get 100 coins!!, only first 3";
constexpr const char* kLevel = "Race_Level";
// How far from the last checkpoint's centre a unicorn may stand while it touches it.
constexpr float kFinishReach = 3.2f;
// Moving less than this in the stuck window is standing still.
constexpr float kProgressStep = 1;

void Show(GameObject* o, bool active) {
  if (o) o->SetActive(active);
}

// Opponents are pet controllers in racing mode. The race needs only their course list and their
// StartRace, which it reaches through the registered description of the type, as scene data does.
Component* Controller(GameObject* unicorn) {
  if (!unicorn) return nullptr;
  // Matched by registered type name, so this code needs no header of the controller; destroyed
  // components still in the list are passed over.
  for (const auto& c : unicorn->components())
    if (!c->destroyed() && c->typeName() == "ControllerVorla") return c.get();
  return nullptr;
}

void GiveCourse(GameObject* unicorn, const std::vector<GameObject*>& course) {
  Component* c = Controller(unicorn);
  if (!c) {
    Log::Error("RaceManager: opponent '" + unicorn->name() + "' has no ControllerVorla; it will not run");
    return;
  }
  const ComponentType* type = ComponentRegistry::Of(*c);
  const FieldInfo* f = type ? type->Field("targetrace") : nullptr;
  // The field's address is cast to a vector pointer below, so the registered type has to match
  // exactly; writing through a wrong cast would corrupt the component.
  if (!f || f->type != TypeOf<std::vector<GameObject*>>()) {
    Log::Error("RaceManager: ControllerVorla has no checkpoint list 'targetrace'");
    return;
  }
  *static_cast<std::vector<GameObject*>*>(f->address(c)) = course;
}

// Built in one place so that Add and Remove are given the same pairing of object and method.
Handler StartHandler(RaceManager* self) { return Handler::Bind(self, &RaceManager::StartRace); }

}  // namespace

void RaceManager::Start() { race = Race::non; }

void RaceManager::OnDestroy() {
  // The action outlives the town; a handler left on it would call into a dead race.
  ManagerScene::action.RemoveObject(this);
}

void RaceManager::OnTriggerEnter(Collider& other) {
  GameObject& who = other.gameObject();
  if (!who.CompareTag("Player")) return;
  // The racing mount can carry the player's tag too, so it is recognised by reference or by its
  // PlayerRaceManager and gets no offer.
  if (&who == mount_.get() || who.GetComponent<PlayerRaceManager>()) return;
  // Refuses while a race runs, while one is being set up, and while an offer is already out, which
  // keeps the confirm action from being added twice.
  if (race != Race::non || settingUp_ || offered) return;
  ManagerScene* hub = ManagerScene::Instance;
  if (!hub) return;
  offered = true;
  offeredTo_ = who.Ref();
  hub->HandManager(true);
  hub->MessagingManeger(kOffer, true, true, false, false);
  ManagerScene::action.Add(StartHandler(this));
}

void RaceManager::OnTriggerExit(Collider& other) {
  GameObject& who = other.gameObject();
  if (!who.CompareTag("Player") || !offered) return;
  // Only the one who was offered the race takes the offer away when leaving: the mount going
  // after a race must not hide the offer the avatar has just been given.
  if (offeredTo_.get() && offeredTo_.get() != &who) return;
  Withdraw();
}

// Undoes what OnTriggerEnter set up. It serves both walking away and accepting, so StartRace also
// leaves no confirm action behind.
void RaceManager::Withdraw() {
  ManagerScene::action.Remove(StartHandler(this));
  offered = false;
  offeredTo_ = ObjectRef();
  if (ManagerScene* hub = ManagerScene::Instance) hub->HandManager(false);
}

void RaceManager::StartRace() {
  if (settingUp_ || race != Race::non) {
    Log::Trace("RaceManager: a race is already on its way");
    return;
  }
  // race stays at non until IniRace has run, so this flag alone blocks a second start or a new
  // offer during the two-second wait.
  settingUp_ = true;
  Withdraw();
  if (ManagerScene* hub = ManagerScene::Instance) hub->LoadAnimation();
  StartCoroutine(WaitForIniRace(2.0f));
}

Routine RaceManager::WaitForIniRace(float waitTime) {
  co_await WaitForSeconds(waitTime);
  IniRace();
}

void RaceManager::IniRace() {
  // Cleared before the checks below, so a setup that fails leaves the area able to offer the race
  // again.
  settingUp_ = false;
  const size_t n = Positiont.size();
  if (n < 2 || !playerPrefab || !playerPrefab->root()) {
    Log::Error("RaceManager: the race needs a player template and at least two start places");
    return;
  }
  Scene& scene = gameObject().scene();
  // The last start place belongs to the player: five places make room for four opponents. A slot
  // stays null when its template or place is missing, while opponents_ lists only those created,
  // so the two lists need not share indices.
  unicorns.assign(n - 1, nullptr);
  opponents_.clear();
  for (size_t k = 0; k + 1 < n; ++k) {
    const Template* look = k < enemyLooks.size() && enemyLooks[k] ? enemyLooks[k] : enemyPrefab;
    if (!look || !look->root() || !Positiont[k]) continue;
    const Transform& at = Positiont[k]->transform();
    GameObject* u = scene.Instantiate(*look->root(), at.position(), at.rotation());
    unicorns[k] = u;
    // The start position is the first anchor from which TrackStuck measures progress.
    opponents_.push_back({u->Ref(), false, at.position(), 0});
  }
  const Transform& start = Positiont[n - 1] ? Positiont[n - 1]->transform() : transform();
  players = scene.Instantiate(*playerPrefab->root(), start.position(), start.rotation());
  mount_ = players->Ref();
  // Hidden until its checkpoint list is set and the avatar has been put away.
  players->SetActive(false);

  race = Race::start;
  ended_ = false;
  playerFinished_ = false;
  for (GameObject* o : raceObjects) Show(o, true);
  for (GameObject* o : StreetCharacter) Show(o, false);

  if (raceTarget.size() >= 2) {
    // The draw begins at 1, so layout 0 is run only when there are fewer than two layouts. ts then
    // selects the checkpoints and obstacle for the whole race, including the clean-up.
    ts = Random::Range(1, static_cast<int>(raceTarget.size()));
  } else {
    Log::Error("RaceManager: fewer than two course layouts; running layout 0");
    ts = 0;
  }
  // Gives the course reference something lasting to bind to when there are no layouts.
  static const std::vector<GameObject*> kNone;
  const std::vector<GameObject*>& course = raceTarget.empty() ? kNone : raceTarget[static_cast<size_t>(ts)].raceOBJ;
  for (GameObject* c : course) Show(c, true);
  if (!raceTarget.empty()) Show(raceTarget[static_cast<size_t>(ts)].obstacle, true);

  if (PlayerRaceManager* p = players->GetComponent<PlayerRaceManager>()) p->targetrace = course;
  else Log::Error("RaceManager: the player's mount has no PlayerRaceManager");
  for (GameObject* u : unicorns)
    if (u) GiveCourse(u, course);

  if (ManagerScene* hub = ManagerScene::Instance) hub->ActiveChacareter(false);
  Show(players, true);
  FollowWithCameras(players);
  // The camera swings round behind the mount, so "forward" on the stick runs down the track.
  PlayerInput::lookAngle = start.eulerAngles().y;
  Analytics::LevelStart(kLevel, ts);
}

// With an object, records each camera's present target and points the camera at that object; with
// null, gives the recorded targets back. The two calls form a pair: IniRace makes the first and
// ResetRace the second.
void RaceManager::FollowWithCameras(GameObject* who) {
  if (who) {
    cameraTargets_.clear();
    for (CameraController* cam : gameObject().scene().FindObjectsOfType<CameraController>(true)) {
      cameraTargets_.push_back({cam, cam->target ? cam->target->Ref() : ObjectRef()});
      cam->target = who;
    }
    return;
  }
  // A recorded camera may have been destroyed during the race, so its pointer is only compared,
  // and the write goes through a camera the scene still lists.
  for (auto& [cam, before] : cameraTargets_)
    for (CameraController* live : gameObject().scene().FindObjectsOfType<CameraController>(true))
      if (live == cam) live->target = before.get();
  cameraTargets_.clear();
}

void RaceManager::Update() {
  if (race != Race::start) return;
  if (isStart) {
    TrackStuck();
    return;
  }
  // From 7 the first second shows nothing, pictures 0 to 2 get one second each, picture 3 stays
  // for two, and the launch comes about six seconds after setup.
  Timer -= Time::deltaTime();
  const float t = Timer;
  // The index check lets the countdown run with fewer than four pictures.
  auto picture = [this](size_t i, bool on) {
    if (i < raceTimer.size()) Show(raceTimer[i], on);
  };
  if (t < 6.0f && t >= 5.0f) {
    picture(0, true);
  } else if (t < 5.0f && t >= 4.0f) {
    picture(0, false);
    picture(1, true);
  } else if (t < 4.0f && t >= 3.0f) {
    picture(1, false);
    picture(2, true);
  } else if (t < 3.0f && t >= 1.0f) {
    picture(2, false);
    picture(3, true);
  } else if (t < 1.0f) {
    // Also a frame that jumped over the half-second window, or over whole pictures.
    for (size_t i = 0; i < raceTimer.size(); ++i) picture(i, false);
    LunchRace();
  }
}

void RaceManager::LunchRace() {
  if (isStart) return;
  if (players)
    if (Character* c = players->GetComponent<Character>()) c->Startmove = true;
  // Switches Update from the countdown to TrackStuck. It is set before the opponents start because
  // CheckRace drops reports while it is false.
  isStart = true;
  for (GameObject* u : unicorns)
    if (Component* c = Controller(u)) ComponentRegistry::Call(*c, "StartRace", {});
  Show(racebarre, true);
  if (raceOrder) raceOrder->setText("0/3");
  if (raceSlider) raceSlider->setValue(0);
}

void RaceManager::TrackStuck() {
  const float dt = Time::deltaTime();
  for (Opponent& o : opponents_) {
    GameObject* u = o.object.get();
    if (o.finished || !u) continue;
    const Vector3 p = u->transform().position();
    // Distance is taken from the last anchor, not the last frame, so slow movement adds up: steps
    // of 0.25 in a line reach 1 after four frames and restart the clock. Circling within that
    // radius does not.
    if ((p - o.anchor).magnitude() >= kProgressStep) {
      o.anchor = p;
      o.stillFor = 0;
      continue;
    }
    o.stillFor += dt;
    if (o.stillFor >= kStuckSeconds) {
      Log::Trace("RaceManager: opponent '" + u->name() + "' is stuck and counts as finished");
      CountOpponent(o);
      // ResetRace empties the list this loop walks, so the loop must not go on once the race is no
      // longer running.
      if (race != Race::start) return;
    }
  }
}

RaceManager::Opponent* RaceManager::Reporter() {
  // CheckRace(false) does not say who finished: it is the unicorn standing at the last
  // checkpoint. One already counted standing there is only touching it again.
  const std::vector<GameObject*>* course =
      ts >= 0 && static_cast<size_t>(ts) < raceTarget.size() ? &raceTarget[static_cast<size_t>(ts)].raceOBJ : nullptr;
  GameObject* last = course && !course->empty() ? course->back() : nullptr;
  if (!last) return nullptr;
  const Vector3 goal = last->transform().position();
  Opponent* nearest = nullptr;
  bool anyFinishedNear = false;
  float best = kFinishReach;
  for (Opponent& o : opponents_) {
    GameObject* u = o.object.get();
    if (!u) continue;
    Vector3 d = u->transform().position() - goal;
    // Only distance along the ground counts. An opponent off by 3 and 1 horizontally is about 3.16
    // away and within reach, whatever its height.
    d.y = 0;
    const float dist = d.magnitude();
    if (dist > kFinishReach) continue;
    if (o.finished) {
      anyFinishedNear = true;
    } else if (dist <= best) {
      best = dist;
      nearest = &o;
    }
  }
  if (nearest) return nearest;
  // The report is put down to an opponent already counted, and the null makes CheckRace ignore it.
  if (anyFinishedNear) return nullptr;
  // Nobody at the finish (a report from elsewhere): the first opponent still out counts.
  for (Opponent& o : opponents_)
    if (!o.finished) return &o;
  return nullptr;
}

// Places a finisher by the number already home and gives the result if this finish decides it.
// Repeated reports return before racenumber changes, so a finisher cannot take two places.
void RaceManager::CheckRace(bool isplayer) {
  if (race != Race::start || !isStart) {
    Log::Trace("RaceManager: a finish outside a running race is ignored");
    return;
  }
  if (isplayer) {
    if (playerFinished_) return;
    playerFinished_ = true;
  } else {
    Opponent* o = Reporter();
    if (!o) {
      Log::Trace("RaceManager: a finish reported again is ignored");
      return;
    }
    o->finished = true;
  }
  // With fewer than four opponents the player can be last and still among the first three:
  // last home is a loss then, or the race would have no loser at all.
  bool allHome = true;
  // An opponent whose object is gone counts as home, since it can no longer arrive.
  for (const Opponent& o : opponents_)
    if (!o.finished && o.object) allHome = false;
  const bool lastOfASmallField = isplayer && allHome && opponents_.size() < 4;
  // The number home before this finish: a player arriving at m = 2 is third and wins, and an
  // opponent arriving at m = 3 is fourth and ends the race as a loss. With two opponents both
  // home, m = 2 would also pass as third, but lastOfASmallField turns it into a loss.
  const int m = racenumber;
  if (!ended_ && m <= 2 && isplayer && !iswiner && !lastOfASmallField) {
    iswiner = true;
    Win();
    racenumber += 1;
  } else if (!ended_ && m >= 3 && !isplayer && !iswiner) {
    racenumber += 1;
    Lose();
  } else {
    // A player who comes fourth in a field of four or more gets no result yet: racenumber goes
    // from 3 to 4, and the next opponent counted sets off Lose.
    racenumber += 1;
    if (!ended_ && lastOfASmallField) Lose();
  }
  ShowOrder();
}

void RaceManager::CountOpponent(Opponent& o) {
  // The same path as a reported finish, for an opponent that never gets there.
  o.finished = true;
  // As in CheckRace, the count before this one decides: at m = 3 three are already home, and if
  // none of them was a winning player the race is lost.
  const int m = racenumber;
  racenumber += 1;
  if (!ended_ && m >= 3 && !iswiner) Lose();
  ShowOrder();
}

void RaceManager::ShowOrder() {
  if (raceOrder) raceOrder->setText(std::to_string(racenumber) + "/3");
}

void RaceManager::Win() {
  // Set first, so finishes that come in before ResetRace move the counter but cannot give a second
  // result.
  ended_ = true;
  if (players)
    if (Character* c = players->GetComponent<Character>()) c->Startmove = false;
  Show(WinObject, true);
  Log::Trace("win");
  Show(racebarre, false);
  StartCoroutine(starttherace(0, true));
  Analytics::LevelComplete(kLevel, ts);
}

// Follows the same course as Win, but passes false to the coroutine so that no reward panel comes
// up.
void RaceManager::Lose() {
  ended_ = true;
  if (players)
    if (Character* c = players->GetComponent<Character>()) c->Startmove = false;
  Show(loseObject, true);
  Log::Trace("lose");
  Show(racebarre, false);
  StartCoroutine(starttherace(0, false));
  Analytics::LevelFail(kLevel, ts);
}

// The result stays up for two seconds, the loading animation gets two more, and only then is the
// race taken down, four seconds after the finish. The reward panel, for a win only, follows at six
// seconds.
Routine RaceManager::starttherace(float /*waitTime*/, bool ww) {
  co_await WaitForSeconds(2.0f);
  if (ManagerScene* hub = ManagerScene::Instance) hub->LoadAnimation();
  co_await WaitForSeconds(2.0f);
  if (ManagerScene* hub = ManagerScene::Instance) hub->ActiveChacareter(true);
  Show(WinObject, false);
  Show(loseObject, false);
  Length = 0;
  ResetRace();
  co_await WaitForSeconds(2.0f);
  if (ww)
    if (ManagerScene* hub = ManagerScene::Instance) hub->ShowRewardPanel();
}

void RaceManager::SliderManager(float vl) {
  const size_t count = ts >= 0 && static_cast<size_t>(ts) < raceTarget.size()
                           ? raceTarget[static_cast<size_t>(ts)].raceOBJ.size() : 0;
  // Turns a checkpoint count into a fraction of the course: 5 of 10 gives 0.5. An empty course
  // gives 0 instead of a division by zero.
  Length = count > 0 ? vl / static_cast<float>(count) : 0;
  if (raceSlider) raceSlider->setValue(Length);
  Log::Trace(std::to_string(Length));
}

void RaceManager::ResetRace() {
  ManagerScene::action.Remove(StartHandler(this));
  Scene& scene = gameObject().scene();
  // unicorns holds plain pointers, so each is checked against the live references in opponents_
  // before it is destroyed. This has to happen before opponents_ is cleared below.
  for (GameObject* u : unicorns)
    if (u)
      for (const Opponent& o : opponents_)
        if (o.object.get() == u) scene.Destroy(u, 1.0f);
  for (GameObject* o : StreetCharacter) Show(o, true);
  if (ts >= 0 && static_cast<size_t>(ts) < raceTarget.size()) {
    for (GameObject* c : raceTarget[static_cast<size_t>(ts)].raceOBJ) Show(c, false);
    Show(raceTarget[static_cast<size_t>(ts)].obstacle, false);
  }
  for (GameObject* o : raceObjects) Show(o, false);
  for (GameObject* o : raceTimer) Show(o, false);
  Show(racebarre, false);
  // Done before the mount is destroyed, so the cameras are not left following it.
  FollowWithCameras(nullptr);
  race = Race::non;
  isStart = false;
  // Without this the next countdown would start below 1 and launch on its first frame.
  Timer = 7.0f;
  racenumber = 0;
  iswiner = false;
  ended_ = false;
  playerFinished_ = false;
  // Their controllers may still report a touch in the second before they go: it is ignored,
  // since no race runs, and the next race counts only its own field.
  opponents_.clear();
  if (GameObject* m = mount_.get()) {
    if (Character* c = m->GetComponent<Character>()) c->Startmove = false;
    scene.Destroy(m, 1.0f);
  }
  // mount_ is kept, so OnTriggerEnter can still recognise the mount during the second before it
  // goes.
  players = nullptr;
}

// The methods above set only non and start; the outcome is kept in iswiner and ended_.
PT_ENUM(RaceManager::Race, "RaceManager.Race",
        {{"non", RaceManager::Race::non}, {"start", RaceManager::Race::start},
         {"lose", RaceManager::Race::lose}, {"win", RaceManager::Race::win}});

// The strings are the names by which scene data and scripts reach these members, so they must stay
// the same if a member is renamed.
PT_COMPONENT(RaceManager) {
  t.field("racebarre", &RaceManager::racebarre);
  t.field("raceSlider", &RaceManager::raceSlider);
  t.field("raceOrder", &RaceManager::raceOrder);
  t.field("playerPrefab", &RaceManager::playerPrefab);
  t.field("enemyPrefab", &RaceManager::enemyPrefab);
  t.field("enemyLooks", &RaceManager::enemyLooks);
  t.field("Positiont", &RaceManager::Positiont);
  t.field("unicorns", &RaceManager::unicorns);
  t.field("iswiner", &RaceManager::iswiner);
  t.field("racenumber", &RaceManager::racenumber);
  t.field("raceTarget", &RaceManager::raceTarget);
  t.field("Timer", &RaceManager::Timer);
  t.field("raceTimer", &RaceManager::raceTimer);
  t.field("race", &RaceManager::race);
  t.field("StreetCharacter", &RaceManager::StreetCharacter);
  t.field("raceObjects", &RaceManager::raceObjects);
  t.field("players", &RaceManager::players);
  t.field("WinObject", &RaceManager::WinObject);
  t.field("loseObject", &RaceManager::loseObject);
  t.field("Length", &RaceManager::Length);
  t.field("isStart", &RaceManager::isStart);
  t.field("ts", &RaceManager::ts);
  t.field("offered", &RaceManager::offered);
  t.op("StartRace", &RaceManager::StartRace);
  t.op("CheckRace", &RaceManager::CheckRace);
  t.op("ResetRace", &RaceManager::ResetRace);
  t.op("SliderManager", &RaceManager::SliderManager);
}

}  // namespace pt
