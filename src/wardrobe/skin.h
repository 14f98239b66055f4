#pragma once
// Tints a set of renderers (a character's skin) with one colour of a list and remembers the
// chosen index under `name` + "skin"; the character shows it again whenever its scene starts.
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class MeshRenderer;

class skin : public Component {
 public:
  std::string name;  // key stem
  std::vector<MeshRenderer*> materialSkin;
  std::vector<Color> colorSkin;

  void Start() override;

  void SelectItem(int i);
  void ShowItemSelected();

 private:
  bool Apply(int i);
};

}  // namespace pt
