#pragma once
// The reward panel's content: a picture chosen by name and one line of text.
#include <string>

#include "platform/scene.h"

namespace pt {

class Image;
class Text;

class RewardManager : public Component {
 public:
  Image* image = nullptr;
  Text* text = nullptr;

  // The picture is "Sprites/" + purshaseimage; a missing one leaves the image empty.
  void SetPurshase(std::string purshaseimage, std::string purshasetext);
};

}  // namespace pt
