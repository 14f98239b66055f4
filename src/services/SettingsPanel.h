#pragma once
// The grown-ups' settings, behind the parental gate: music and sound volume with their mutes,
// read-aloud, the privacy policy, and starting the game over, which asks a second time before
// it erases anything. Every change is stored and heard at once.
#include "platform/scene.h"
#include "platform/ui.h"

namespace pt {

class SettingsPanel : public Component {
 public:
  GameObject* panel = nullptr;  // hidden until the gate is passed
  Slider* musicVolume = nullptr;  // 0..100
  Slider* soundVolume = nullptr;
  Toggle* musicMute = nullptr;    // on: muted
  Toggle* soundMute = nullptr;
  Toggle* readAloud = nullptr;
  GameObject* confirmReset = nullptr;  // the second question before starting over
  int startScene = 0;                  // loaded after starting over, with the fresh save

  void Open();  // asks the gate, then shows the panel
  void Close();
  void OpenPrivacy();
  void AskReset();
  void ConfirmReset();
  void CancelReset();

  void Start() override;

 private:
  void Show();
  void Sync();
  void Changed();
  bool syncing_ = false;
};

}  // namespace pt
