#pragma once
// Cross-promotion buttons: each passes the setting that holds its game's store page
// ("promo_unicorn_bakery"), which opens behind the parental gate.
#include <string_view>

#include "platform/scene.h"

namespace pt {

class Promoter : public Component {
 public:
  // `url` names a setting; a plain web address is taken as it is (Device::OpenURL refuses
  // anything that is not http or https).
  void OpenURL(std::string_view url);
};

}  // namespace pt
