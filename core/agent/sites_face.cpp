#include "core/agent/sites_face.h"

namespace seams {

Sites sites_stand_ins() {
  return {.site_command = [](const std::string&) { return SiteCommand{}; }};
}

}  // namespace seams
