#pragma once
// One contestant of the style challenge: dressed in one of nineteen numbered styles, each style a
// piece per list (head, hair, glasses, eyes, dress, skirt, shoes), and the crowd's vote count for
// each style. A contestant without skirts has an empty skirt list.
//
// Game decision: the lists are checked once, when the scene starts. A list shorter than the
// nineteen styles is an error line and that piece is left off every style (an empty skirt list
// is no error); a vote table too short reads 0 votes for the styles it lacks.
#include <vector>

#include "platform/scene.h"

namespace pt {

class VoteCharacter : public Component {
 public:
  static constexpr int kStyles = 19;

  std::vector<int> RateNumer;
  std::vector<GameObject*> Head;
  std::vector<GameObject*> Hairs;
  std::vector<GameObject*> Glass;
  std::vector<GameObject*> eyes;
  std::vector<GameObject*> dress;
  std::vector<GameObject*> skirt;
  std::vector<GameObject*> shoes;

  void Awake() override;

  void ShowStyle(int ii);
  void initclothes();
  int GetTheNamber(int ii);

 private:
  void Check();

  bool checked_ = false;
  bool headOk_ = false, hairsOk_ = false, glassOk_ = false, eyesOk_ = false, dressOk_ = false,
       skirtOk_ = false, shoesOk_ = false;
};

}  // namespace pt
