/*
 * Connects the grown-ups' controls to the stored game settings. Open waits for the gate, then Show
 * fills the controls from the store before the panel appears. From then on any move of a control
 * runs Changed, which writes them all back. Starting over takes two steps, AskReset and then
 * ConfirmReset.
 */
#include "services/SettingsPanel.h"

#include <cmath>

#include "platform/data.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/settings.h"
#include "services/GameSettings.h"
#include "services/ParentalGate.h"

namespace pt {

void SettingsPanel::Start() {
  if (panel) panel->SetActive(false);
  if (confirmReset) confirmReset->SetActive(false);
  // One handler serves all five controls; Changed does not need to know which of them moved.
  const Handler changed = Handler::Bind(this, &SettingsPanel::Changed);
  for (Slider* s : {musicVolume, soundVolume})
    if (s) s->onValueChangedHandlers.Add(changed);
  for (Toggle* t : {musicMute, soundMute, readAloud})
    if (t) t->onValueChangedHandlers.Add(changed);
}

void SettingsPanel::Open() { ParentalGate::Ask(*this, [this] { Show(); }, "settings"); }

void SettingsPanel::Show() {
  Sync();
  // The panel opens without the reset question, even if it was left showing.
  if (confirmReset) confirmReset->SetActive(false);
  if (panel) panel->SetActive(true);
}

void SettingsPanel::Close() {
  if (confirmReset) confirmReset->SetActive(false);
  if (panel) panel->SetActive(false);
}

void SettingsPanel::Sync() {
  // Changed writes every control at once, so a call halfway through this filling would store old
  // values from controls not yet filled. The silent setters avoid such calls, and the flag stops
  // any that still come.
  syncing_ = true;
  if (musicVolume) musicVolume->SetValueWithoutNotify(float(GameSettings::volume(true)));
  if (soundVolume) soundVolume->SetValueWithoutNotify(float(GameSettings::volume(false)));
  if (musicMute) musicMute->SetIsOnWithoutNotify(GameSettings::muted(true));
  if (soundMute) soundMute->SetIsOnWithoutNotify(GameSettings::muted(false));
  if (readAloud) readAloud->SetIsOnWithoutNotify(GameSettings::readAloud());
  syncing_ = false;
}

void SettingsPanel::Changed() {
  // Only the grown-up's own moves are stored; the panel is shown only after the gate.
  if (syncing_ || !panel || !panel->activeInHierarchy()) return;
  // Sliders give fractions while the settings take whole numbers: 62.4 is stored as 62 and 62.5 as
  // 63.
  if (musicVolume) GameSettings::SetVolume(true, int(std::lround(musicVolume->value())));
  if (soundVolume) GameSettings::SetVolume(false, int(std::lround(soundVolume->value())));
  if (musicMute) GameSettings::SetMuted(true, musicMute->isOn());
  if (soundMute) GameSettings::SetMuted(false, soundMute->isOn());
  if (readAloud) GameSettings::SetReadAloud(readAloud->isOn());
}

void SettingsPanel::OpenPrivacy() {
  // No second gate is asked, so an open panel is the proof that the first one was passed.
  if (!panel || !panel->activeInHierarchy()) return;  // reached only through the gate
  const std::string page = Settings::Get("privacy_page");
  if (page.empty()) {
    Log::Trace("SettingsPanel: no privacy page is set");
    return;
  }
  Device::OpenURL(page, "privacy_page");
}

void SettingsPanel::AskReset() {
  if (!panel || !panel->activeInHierarchy()) return;
  if (confirmReset) confirmReset->SetActive(true);
}

void SettingsPanel::CancelReset() {
  if (confirmReset) confirmReset->SetActive(false);
}

void SettingsPanel::ConfirmReset() {
  if (!confirmReset || !confirmReset->activeInHierarchy()) return;  // the second question first
  // The progress is erased before the scene loads, so the new scene starts from the cleared save.
  GameSettings::ResetProgress();
  Close();
  SceneManager::LoadScene(startScene);
}

PT_COMPONENT(SettingsPanel) {
  t.field("panel", &SettingsPanel::panel);
  t.field("musicVolume", &SettingsPanel::musicVolume);
  t.field("soundVolume", &SettingsPanel::soundVolume);
  t.field("musicMute", &SettingsPanel::musicMute);
  t.field("soundMute", &SettingsPanel::soundMute);
  t.field("readAloud", &SettingsPanel::readAloud);
  t.field("confirmReset", &SettingsPanel::confirmReset);
  t.field("startScene", &SettingsPanel::startScene);
  t.op("Open", &SettingsPanel::Open);
  t.op("Close", &SettingsPanel::Close);
  t.op("OpenPrivacy", &SettingsPanel::OpenPrivacy);
  t.op("AskReset", &SettingsPanel::AskReset);
  t.op("ConfirmReset", &SettingsPanel::ConfirmReset);
  t.op("CancelReset", &SettingsPanel::CancelReset);
}

}  // namespace pt
