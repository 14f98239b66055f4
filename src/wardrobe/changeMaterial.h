#pragma once
// Gives a character's hair the material of the hair colour chosen in the store (the keys an item
// shop of the same names writes), and switches it directly for a preview that stores nothing.
#include <vector>

#include "platform/scene.h"
#include "wardrobe/MaterialOBJ.h"

namespace pt {

class MeshRenderer;
struct Material;

class changeMaterial : public Component {
 public:
  MeshRenderer* hairrender = nullptr;
  // Further pieces of the same hair (pigtails, a tuft) that take the same material.
  std::vector<MeshRenderer*> hairPieces;
  std::vector<Material*> haircolor;
  std::vector<MaterialOBJ> materialOBJ;  // entry i belongs to haircolor[i]

  void Start() override;

  void selectcolor(int color);
  void ShowItemSelected();

 private:
  bool ListsMatch() const;
};

}  // namespace pt
