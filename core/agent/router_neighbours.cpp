#include "core/agent/router_neighbours.h"

#include <stdexcept>

#include "base/print.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/tables/tools.h"

namespace agent {

TextPair _no_pair(const Text&) { return {std::nullopt, std::nullopt}; }
Text _not_ready2(const Text&, const Text&) { return std::string(NOT_READY); }


Text _device_pick(const json& dev_id) {
  std::string msg = devices()->select("phone", dev_id);
  double at = _after_phone_pick.get_num("at");
  bool fresh = now_seconds() - at < life::AFTER_PHONE_PICK;
  PhonePickRecord::Action fn = _after_phone_pick.take();
  if (fn && fresh) {
    try {
      std::string more = fn();
      msg.append(1, ' ').append(more);
    } catch (const std::exception& e) {
      msg += " (" + text::cut(print::describe(e), 80) + ")";
    }
  }
  return text::strip(msg);
}

}  // namespace agent
