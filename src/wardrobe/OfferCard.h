#pragma once
// On a shop tile: puts the tile's picture (sprite and tint) and its price on the unlock panel, so
// the panel shows what is on offer. Bound before the shop's SelectItem on the same tap; when the
// item is owned the panel stays closed and nothing is seen.
#include "platform/scene.h"

namespace pt {

class Image;
class Text;

class OfferCard : public Component {
 public:
  Image* picture = nullptr;       // the tile's picture
  int price = 0;
  Image* offerPicture = nullptr;  // the panel's
  Text* offerPrice = nullptr;

  void Show();
};

}  // namespace pt
