// What is on the current phone's screen, for the typing check.
#include "core/skills/app_control/app_control.h"

namespace app_control {

std::vector<std::string> _phone_item_texts() { return {}; }

}  // namespace app_control
