#pragma once
// The dance battle's play/end state. It belongs to the running app, not to the dance scene: the
// lanes spawn arrows only while it is `play`, the bar's result sets it to `end`, and the match's
// intro sets it back to `play`.
#include "platform/data.h"
#include "platform/scene.h"

namespace pt {

class GameDanceManager : public Component {
 public:
  enum class GameState { play = 0, end = 1 };

  static GameState currentState;
  static GameDanceManager* instantce;  // the one in the playing dance scene, or null

  void Awake() override;
  void OnDestroy() override;

  static void startPlay() { currentState = GameState::play; }
  static void endPlay() { currentState = GameState::end; }
  static bool playing() { return currentState == GameState::play; }
};

}  // namespace pt
