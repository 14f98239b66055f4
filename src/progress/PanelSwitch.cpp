/*
 * Switches the object in `panel` on or off through two operations that scene data can bind. With
 * no panel set, either one only logs an error.
 */
#include "progress/PanelSwitch.h"

#include "platform/data.h"
#include "platform/log.h"

namespace pt {

void PanelSwitch::Show() {
  if (panel)
    panel->SetActive(true);
  else
    Log::Error("PanelSwitch '" + gameObject().name() + "': 'panel' is not set");
}

void PanelSwitch::Hide() {
  if (panel)
    panel->SetActive(false);
  else
    Log::Error("PanelSwitch '" + gameObject().name() + "': 'panel' is not set");
}

PT_COMPONENT(PanelSwitch) {
  t.field("panel", &PanelSwitch::panel);
  t.op("Show", &PanelSwitch::Show);
  t.op("Hide", &PanelSwitch::Hide);
}

}  // namespace pt
