#pragma once
// The fashion photo shoot: three photos of the dressed avatar into three frames, three scores
// drawn when the scene opens (pose, style, picture, each 5..14), then the result panels and,
// 3 seconds later, the reward panel: 100 coins and level x (sum of the scores) XP, both doubled
// with a rewarded video.
//
// Game decisions: the shoot ends once; a take-photo request after the end does nothing, so the
// result and reward panels never start twice. The claim and double buttons pay once. The photo
// camera is shown only for the single render of each photo.
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"

namespace pt {

class AudioSource;
class Camera;
class CoinsManager;
class FashionPose;
class LevelManager;
class TargetTexture;
class Text;

class MyFashionManager : public Component {
 public:
  static constexpr int kScoreMin = 5;
  static constexpr int kScoreEnd = 15;  // excluded

  Text* coinsText = nullptr;
  int earning2x = 100;
  GameObject* exitPanel = nullptr;
  Text* fashionScore = nullptr;
  int fashionS = 0;
  Text* stylScore = nullptr;
  int stylS = 0;
  Text* PictureScore = nullptr;
  int PictureS = 0;
  Text* xp = nullptr;
  Text* coins = nullptr;
  Camera* cameraPicture = nullptr;
  std::vector<TargetTexture*> renderPictures;
  std::vector<GameObject*> FirstPanels;
  Text* numberOfPictures = nullptr;
  int nofp = 2;
  std::vector<GameObject*> NexttPanels;
  GameObject* PanelReward = nullptr;
  GameObject* Botton2x = nullptr;
  // How the shoot looks and sounds: the flash over the screen, the shutter, the model's poses.
  GameObject* flash = nullptr;
  AudioSource* shutter = nullptr;
  FashionPose* model = nullptr;

  void Start() override;
  void Update() override;

  void TakePicture();
  void claimReward();
  void DoubleReward();
  Routine ShowFirstPanels();
  Routine ShowFinishPanels();

  bool ended() const { return ended_; }
  bool rewarded() const { return rewarded_; }

 private:
  int Points() const;
  void Grant(int times);
  Routine Flash();

  CoinsManager* coinsManager = nullptr;
  LevelManager* levelManager = nullptr;
  bool ended_ = false;
  bool rewarded_ = false;
};

}  // namespace pt
