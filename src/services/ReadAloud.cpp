#include "services/ReadAloud.h"

#include "platform/data.h"
#include "platform/log.h"
#include "platform/speech.h"
#include "services/GameSettings.h"

namespace pt {

void ReadAloud::Speak() {
  if (!text) {
    Log::Trace("ReadAloud '" + gameObject().name() + "': no text to read");
    return;
  }
  std::string said = text->text();
  for (const Text* t : more)
    if (t && !t->text().empty()) said += (said.empty() ? "" : ", ") + t->text();
  Speech::Say(said);
  lastRead_ = text->text();
}

void ReadAloud::OnEnable() { wasShown_ = false; }

void ReadAloud::OnDisable() { lastRead_.clear(); }

void ReadAloud::Update() {
  if (!automatic || !text) return;
  const bool shown = text->gameObject().activeInHierarchy();
  if (!shown) {
    // Shown again later, the same line is read again.
    if (wasShown_) lastRead_.clear();
    wasShown_ = false;
    return;
  }
  wasShown_ = true;
  if (text->text() == lastRead_ || !GameSettings::readAloud()) return;
  Speak();
}

PT_COMPONENT(ReadAloud) {
  t.field("text", &ReadAloud::text);
  t.field("more", &ReadAloud::more);
  t.field("automatic", &ReadAloud::automatic);
  t.op("Speak", &ReadAloud::Speak);
}

}  // namespace pt
