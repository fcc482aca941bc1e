#include "core/agent/contacts_face.h"

namespace seams {

Contacts contacts_stand_ins() {
  return {.kin_names = [] { return std::vector<std::string>{}; }};
}

}  // namespace seams
