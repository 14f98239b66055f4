#pragma once
// A small banner at the top of the window while the save cannot be written (Store::Notice()):
// read-only, a full disk, a save from a newer version. The game plays on from memory; the banner
// tells a grown-up why progress would not survive closing it. It takes no clicks.
#include <string_view>

#include "platform/backend/desktop/UiBatcher.h"

namespace pt::desktop {

class SaveNotice {
 public:
  void Queue(UiBatcher& ui, int width, int height, std::string_view notice) const;
};

}  // namespace pt::desktop
