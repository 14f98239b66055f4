#pragma once
// The town hub's manager. When the hub loads it puts the chosen character and the pet at the
// place the last travel recorded, keeps the coin label current, and lends the other hub
// components (the race above all) a small toolkit: the dialogue panel and its confirm action,
// showing and hiding the avatar and pet, the loading overlay, the hand button and the hub's
// reward panel with its payouts.
//
// Game rule: a town without a selected character still runs. Nothing is spawned for the
// player, `Player` keeps whatever the scene gave it (null in our town), and only the pet
// appears. Everything that looks for the avatar (the tag "Player", `Player`, ActiveChacareter)
// must treat "no avatar" as a normal state and carry on.
#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/event.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace pt {

class CoinsManager;
class LevelManager;
class Text;

class ManagerScene : public Component {
 public:
  // The hub manager of the loaded town; null outside it.
  static ManagerScene* Instance;
  // The dialogue's confirm action. Class-wide, so it outlives the town: whoever adds a handler
  // removes it when its offer ends. This component only fires it.
  static Event action;

  GameObject* double2xbutton1 = nullptr;
  GameObject* double2xbutton2 = nullptr;
  Text* coinsText = nullptr;
  GameObject* RewardPanel = nullptr;
  GameObject* buttonHand = nullptr;
  GameObject* LoadMission = nullptr;
  GameObject* dyalogueobj = nullptr;
  Text* dyalogueText = nullptr;
  GameObject* yesobj = nullptr;
  GameObject* nobj = nullptr;
  GameObject* closebj = nullptr;
  GameObject* nextbj = nullptr;
  GameObject* citycenter = nullptr;
  GameObject* school = nullptr;
  GameObject* unicornRace = nullptr;
  GameObject* dance = nullptr;
  // The spawn point in use; the scene's value is the default one.
  GameObject* myPosition = nullptr;
  GameObject* Player = nullptr;
  const Template* petprefab = nullptr;
  std::vector<const Template*> character;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void Execution();
  void MessagingManeger(std::string Messagetext, bool yes, bool no, bool next, bool close);
  void ActiveChacareter(bool active);
  void LoadAnimation();
  Routine ResourceTickOver(float unused);
  void HandManager(bool active);
  void ShowRewardPanel();
  void RewardCoins();
  void X2Reward();
  void RewardCoins(int coin);

  // The spawned pet; null before the spawn or once it is gone.
  GameObject* spawnedPet() const { return pet.get(); }
  // The balance the last payout wrote.
  int lastWrittenCoins() const { return coins; }

 private:
  void Spawn();
  // `Player` when it still exists; a destroyed avatar reads as none.
  GameObject* LivePlayer() const;
  void AddCoins(int amount);

  LevelManager* levelManager = nullptr;
  CoinsManager* coinsManager = nullptr;
  int coins = 0;
  ObjectRef pet;
  ObjectRef spawnedPlayer_;  // tells a destroyed spawn from a live one behind the raw field
  GameObject* spawnedPlayerRaw_ = nullptr;
};

}  // namespace pt
