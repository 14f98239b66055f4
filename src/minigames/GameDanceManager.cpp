#include "minigames/GameDanceManager.h"

namespace pt {

GameDanceManager::GameState GameDanceManager::currentState = GameDanceManager::GameState::play;
GameDanceManager* GameDanceManager::instantce = nullptr;

void GameDanceManager::Awake() {
  if (instantce && instantce != this) {
    gameObject().scene().Destroy(&gameObject());
    return;
  }
  instantce = this;
}

void GameDanceManager::OnDestroy() {
  // A reference left behind would make the next visit's manager think it is a duplicate.
  if (instantce == this) instantce = nullptr;
}

PT_ENUM(GameDanceManager::GameState, "GameState",
        {{"play", GameDanceManager::GameState::play}, {"end", GameDanceManager::GameState::end}});

PT_COMPONENT(GameDanceManager) {
  t.statics([] {
    GameDanceManager::currentState = GameDanceManager::GameState::play;
    GameDanceManager::instantce = nullptr;
  });
}

}  // namespace pt
