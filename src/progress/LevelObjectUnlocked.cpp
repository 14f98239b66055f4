/*
 * Binds the record's sprite list to the data field "image".
 */
#include "progress/LevelObjectUnlocked.h"

namespace pt {

PT_RECORD(LevelObjectUnlocked, "LevelObjectUnlocked") { r.field("image", &LevelObjectUnlocked::image); }

}  // namespace pt
