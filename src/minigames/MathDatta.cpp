/*
 * Registers the quiz's question sets as the data field "math".
 */
#include "minigames/MathDatta.h"

#include "platform/data.h"

namespace pt {

PT_COMPONENT(MathDatta) { t.field("math", &MathDatta::math); }

}  // namespace pt
