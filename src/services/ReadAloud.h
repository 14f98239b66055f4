#pragma once
// Reads a text of the game aloud: the speaker button beside a long text calls Speak, and with
// `automatic` the text is read by itself whenever it shows or changes while the grown-ups have
// turned read-aloud on (dialogue, talk offers). Each text is read once per showing. Only the texts
// shown at that moment are read, so one speaker serves a card whose lines change with the outcome.
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace pt {

class ReadAloud : public Component {
 public:
  Text* text = nullptr;  // read first
  std::vector<Text*> more;  // read after the text, one after another (a quiz's answers)
  bool automatic = false;

  void Speak();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  std::string lastRead_;
  bool wasShown_ = false;
};

}  // namespace pt
