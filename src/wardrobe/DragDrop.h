#pragma once
// The sticker room: a palette of stickers (locked ones cost 100 coins through the unlock panel)
// and the board. Tapping an owned sticker places a copy, each one a step further along a diagonal
// cascade from the board's anchor; the board holds 20 copies.
//
// Placement: the cascade steps by `step` canvas units per copy (the copies live on a screen-space
// canvas whose world units are pixels, so the step is scaled by the canvas with the screen).
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "wardrobe/Imageobject.h"

namespace pt {

class MenuManager;

class DragDrop : public Component {
 public:
  static constexpr int kCapacity = 20;
  static constexpr int kPrice = 100;

  MenuManager* menuManager = nullptr;
  int numberof2d = 0;  // copies on the board; the scene's value is the starting count
  GameObject* maxObject12 = nullptr;  // the board-full message
  Vector3 vector;  // world position of the last copy placed (the anchor after a reset)
  std::vector<Imageobject> items;
  int itemSelected = 0;
  GameObject* TrachObject = nullptr;
  Vector3 step{0.2f, 0.2f, 0};

  void Start() override;
  void OnDestroy() override;

  void SelectItem(int i);
  void InstantiateItem();
  void ShowTrash(bool active);
  void Add2d();
  void Remove2d();
  void UnlockAllItems();

 private:
  Vector3 Anchor() const;
  float CanvasScale() const;

  Transform* transformImage = nullptr;
  int cascade_ = 0;  // copies placed since the cascade last started at the anchor
};

}  // namespace pt
