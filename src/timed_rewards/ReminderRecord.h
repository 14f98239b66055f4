#pragma once
// The texts and icon names of one reminder, set in scene data.
#include <string>

namespace pt {

struct ReminderRecord {
  std::string Title;
  std::string Description;
  std::string IconId;       // the large icon resource
  std::string IconIdSmall;  // the small icon resource
};

}  // namespace pt
