#pragma once
// Travel between scenes: a background load behind a loading screen with a progress figure. A
// travel may raise the stored level to a minimum its control carries, and the four place
// operations record where in town the player appears next (the hub reads "MyPosition").
// Travel controls pair a place operation with LoadLevel in their click bindings.
#include <string>

#include "platform/data.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace pt {

class Text;

class LevelLoader : public Component {
 public:
  GameObject* loadingScreen = nullptr;
  // Shows the progress from 0 to 100 (a label, whatever its name says).
  Text* slider = nullptr;
  // The lowest level this loader's travel grants; 0 grants none.
  int levelValue = 0;

  void Start() override;

  void LoadLevel(int sceneIndex);
  Routine LoadAsynchronously(int sceneIndex);
  void Home();
  void UnicornRace();
  void School();
  void Music();

  // The progress figure as the label shows it: the shortest decimal text, no percent sign.
  static std::string ProgressText(float value);

 private:
  int level = 0;  // the stored level as it was when this loader started
  bool levelRead = false;
};

}  // namespace pt
