#pragma once
// The save format's fixed keys and the kind each holds. Declared to the store when the game
// starts, so a key found holding the other kind (a hand-edited or damaged save: "level" as the
// text "abc") reads as absent and gets its default, instead of reading as 0.
namespace pt {

class SavedKeys {
 public:
  static void Declare();
};

}  // namespace pt
