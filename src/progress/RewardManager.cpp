/*
 * Fills the reward panel in one call, the picture by path and the text as given. The two are
 * independent: if one target is not set, that is logged and the other is still filled.
 */
#include "progress/RewardManager.h"

#include "platform/data.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace pt {

void RewardManager::SetPurshase(std::string purshaseimage, std::string purshasetext) {
  if (image)
    image->SetSpriteByPath("Sprites/" + purshaseimage);
  else
    Log::Error("RewardManager '" + gameObject().name() + "': 'image' is not set");
  if (text)
    text->setText(purshasetext);
  else
    Log::Error("RewardManager '" + gameObject().name() + "': 'text' is not set");
  Log::Trace(purshasetext);
}

PT_COMPONENT(RewardManager) {
  t.field("image", &RewardManager::image);
  t.field("text", &RewardManager::text);
  t.op("SetPurshase", &RewardManager::SetPurshase);
}

}  // namespace pt
