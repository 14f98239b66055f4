#include "services/ReadAloud.h"

#include <algorithm>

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
  // A card keeps lines for every outcome (won or lost, not enough coins or bought, the coins of a
  // level); only those showing now are what the child sees, so only those are read.
  std::string said;
  auto add = [&said](const Text* t) {
    if (t && t->gameObject().activeInHierarchy() && !t->text().empty()) said += (said.empty() ? "" : ", ") + t->text();
  };
  add(text);
  for (const Text* t : more) add(t);
  lastRead_ = text->text();
  if (said.empty()) {
    Log::Trace("ReadAloud '" + gameObject().name() + "': nothing shown to read");
    return;
  }
  // A line break only lays the words out on the card; read, it is a space like any other.
  std::replace(said.begin(), said.end(), '\n', ' ');
  Speech::Say(said);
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
