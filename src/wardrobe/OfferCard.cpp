/*
 * Copies the tile's look and price to the panel each time Show runs; the picture needs both images
 * set, while the price needs only its label.
 */
#include "wardrobe/OfferCard.h"

#include <string>

#include "platform/data.h"
#include "platform/ui.h"

namespace pt {

PT_COMPONENT(OfferCard) {
  t.field("picture", &OfferCard::picture);
  t.field("price", &OfferCard::price);
  t.field("offerPicture", &OfferCard::offerPicture);
  t.field("offerPrice", &OfferCard::offerPrice);
  t.op("Show", &OfferCard::Show);
}

void OfferCard::Show() {
  if (picture && offerPicture) {
    offerPicture->sprite = picture->sprite;
    offerPicture->color = picture->color;
  }
  if (offerPrice) offerPrice->setText(std::to_string(price));
}

}  // namespace pt
