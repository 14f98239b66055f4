/*
 * Trigger contacts with the player show and hide the talk button, using the two scene lookups made
 * once in Start. Entry also hands the panel this character's texts and object, and exit takes the
 * selection back.
 */
#include "characters/AIDialogue.h"

#include "characters/AICharacter.h"
#include "characters/SpeakSystem.h"
#include "platform/data.h"
#include "platform/log.h"

namespace pt {

void AIDialogue::Start() {
  // Any street character will do: they all go to school together, so they share the flag.
  aICharacter = gameObject().scene().FindObjectOfType<AICharacter>();
  speakSystem = gameObject().scene().FindObjectOfType<SpeakSystem>();
  if (!speakSystem) Log::Error("AIDialogue on '" + gameObject().Path() + "': no SpeakSystem in the scene");
}

void AIDialogue::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("Player") || !speakSystem) return;
  // With no AICharacter in the scene, school never blocks the offer.
  if (speakSystem->taked || (aICharacter && aICharacter->schoolTime)) return;
  speakSystem->ShowButton(true);
  speakSystem->setVaribles(characterName, characterIntroduction);
  speakSystem->selectAICharacter(&gameObject());
}

void AIDialogue::OnTriggerExit(Collider& other) {
  if (!other.gameObject().CompareTag("Player") || !speakSystem) return;
  // Not gated by taked or schoolTime, so leaving withdraws button and selection even where
  // entering offered nothing.
  speakSystem->ShowButton(false);
  speakSystem->deselectAICharacter();
}

PT_COMPONENT(AIDialogue) {
  t.field("characterName", &AIDialogue::characterName);
  t.field("characterIntroduction", &AIDialogue::characterIntroduction);
}

}  // namespace pt
