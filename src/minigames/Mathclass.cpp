/*
 * Gives access by number to question members that are stored separately, and registers each of
 * them as a data field. The three lookups share one numbering, so the same n yields a problem, its
 * choices and its answer. An eleventh question would need new members, a case in each lookup and
 * three more field lines.
 */
#include "minigames/Mathclass.h"

#include "platform/data.h"

namespace pt {

// Counting starts at 1: 0 and 11 give null, 10 gives problem10. The pointer leads into this
// object, so it must not be used after the set is destroyed or its vector reallocates.
const std::string* Mathclass::problem(int n) const {
  switch (n) {
    case 1: return &problem1;
    case 2: return &problem2;
    case 3: return &problem3;
    case 4: return &problem4;
    case 5: return &problem5;
    case 6: return &problem6;
    case 7: return &problem7;
    case 8: return &problem8;
    case 9: return &problem9;
    case 10: return &problem10;
    default: return nullptr;
  }
}

// Null means there is no such question; a question without authored choices gives an empty vector
// instead, so callers need to check the size as well.
const std::vector<std::string>* Mathclass::quiz(int n) const {
  switch (n) {
    case 1: return &quiz1;
    case 2: return &quiz2;
    case 3: return &quiz3;
    case 4: return &quiz4;
    case 5: return &quiz5;
    case 6: return &quiz6;
    case 7: return &quiz7;
    case 8: return &quiz8;
    case 9: return &quiz9;
    case 10: return &quiz10;
    default: return nullptr;
  }
}

// Returns a pointer so that a missing question (null) differs from an answer left at its default
// of 0.
const int* Mathclass::ansower(int n) const {
  switch (n) {
    case 1: return &ansower1;
    case 2: return &ansower2;
    case 3: return &ansower3;
    case 4: return &ansower4;
    case 5: return &ansower5;
    case 6: return &ansower6;
    case 7: return &ansower7;
    case 8: return &ansower8;
    case 9: return &ansower9;
    case 10: return &ansower10;
    default: return nullptr;
  }
}

// These names are the keys the authored data is matched by, so renaming one here means changing
// the data too.
PT_RECORD(Mathclass, "Mathclass") {
  r.field("problem1", &Mathclass::problem1);
  r.field("quiz1", &Mathclass::quiz1);
  r.field("ansower1", &Mathclass::ansower1);
  r.field("problem2", &Mathclass::problem2);
  r.field("quiz2", &Mathclass::quiz2);
  r.field("ansower2", &Mathclass::ansower2);
  r.field("problem3", &Mathclass::problem3);
  r.field("quiz3", &Mathclass::quiz3);
  r.field("ansower3", &Mathclass::ansower3);
  r.field("problem4", &Mathclass::problem4);
  r.field("quiz4", &Mathclass::quiz4);
  r.field("ansower4", &Mathclass::ansower4);
  r.field("problem5", &Mathclass::problem5);
  r.field("quiz5", &Mathclass::quiz5);
  r.field("ansower5", &Mathclass::ansower5);
  r.field("problem6", &Mathclass::problem6);
  r.field("quiz6", &Mathclass::quiz6);
  r.field("ansower6", &Mathclass::ansower6);
  r.field("problem7", &Mathclass::problem7);
  r.field("quiz7", &Mathclass::quiz7);
  r.field("ansower7", &Mathclass::ansower7);
  r.field("problem8", &Mathclass::problem8);
  r.field("quiz8", &Mathclass::quiz8);
  r.field("ansower8", &Mathclass::ansower8);
  r.field("problem9", &Mathclass::problem9);
  r.field("quiz9", &Mathclass::quiz9);
  r.field("ansower9", &Mathclass::ansower9);
  r.field("problem10", &Mathclass::problem10);
  r.field("quiz10", &Mathclass::quiz10);
  r.field("ansower10", &Mathclass::ansower10);
}

}  // namespace pt
