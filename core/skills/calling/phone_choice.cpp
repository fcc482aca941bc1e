// One phone for an action that cannot run on several: the app-control tools' choice.
#include "core/skills/app_control/app_control.h"
#include "core/skills/calling/calling.h"
#include "core/skills/calling/internal.h"

namespace calling {

std::pair<std::optional<std::string>, std::optional<std::string>> one_phone(
    const json& target, const std::string& what, std::function<std::string()> resume) {
  return app_control::_single_phone(target, what, std::move(resume));
}

}  // namespace calling
