#pragma once
// What other subsystems call of the contacts book beyond the book itself (agent::contacts()).
#include <string>
#include <vector>

#include "core/agent/face.h"

namespace seams {

struct Contacts {
  // The contact names that family words point to (the "kin" setting), for the recogniser.
  Slot<std::vector<std::string>()> kin_names;
};

// No family names.
Contacts contacts_stand_ins();
inline Face<Contacts> contacts{"contacts", contacts_stand_ins};

}  // namespace seams
