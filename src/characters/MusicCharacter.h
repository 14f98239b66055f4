#pragma once
// The dance battle's opponent: one of the possible dancers is picked at random when the dance
// scene starts, and its portrait is shown.
#include <vector>

#include "platform/data.h"
#include "platform/scene.h"

namespace pt {

class Image;

class MusicCharacter : public Component {
 public:
  std::vector<GameObject*> enemies;
  std::vector<const Sprite*> spriteenemies;  // index for index with `enemies`
  Image* imageEnimies = nullptr;

  void Start() override;

  int chosen() const { return chosen_; }

 private:
  int chosen_ = -1;
};

}  // namespace pt
