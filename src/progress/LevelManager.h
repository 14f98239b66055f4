#pragma once
// Experience points and levels. A grant stores the new XP and level at once; the labels, the XP
// bar and the level-up popup follow 1.5 seconds later, so the popup lands after the fly-ins.
// Leaving level L takes L x 100 XP, and one grant gains at most one level.
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"
#include "progress/LevelObjectUnlocked.h"

namespace pt {

class CoinsManager;
class Image;
class MenuManager;
class Slider;
class Text;

class LevelManager : public Component {
 public:
  // The most recently started level manager; null once it is gone.
  static LevelManager* Instance;

  // Entry k is what the player gets on reaching level k + 1.
  std::vector<LevelObjectUnlocked> levelObjectUnlocked;
  Slider* slidelevel = nullptr;
  Text* levelText = nullptr;
  Text* levelText2 = nullptr;
  int level = 1;
  int xp = 0;
  GameObject* LevelPopUp = nullptr;
  // The popup's coin picture, shown when the reached level has nothing left to show.
  GameObject* coins = nullptr;
  std::vector<Image*> imageLevel;

  void Start() override;
  void OnDestroy() override;

  void CalculLevel(int x);
  void InitLevel();
  void showPopUP(int lvl);
  Routine WaitAndPrint(float waitTime, bool unlocked);

 private:
  // Brings level and XP in from the save when a grant arrives before this manager started.
  void EnsureLoaded();
  void PayPopupCoins();

  Component* managerScene = nullptr;
  MenuManager* menuManager = nullptr;
  CoinsManager* coinsManager = nullptr;
  bool loaded_ = false;
};

}  // namespace pt
