// What the chat apps' screens tell: which messenger is in front, which item is the message box.
#include <utility>

#include "base/text.h"
#include "core/phones/phones.h"
#include "core/skills/calling/screen_items.h"
#include "core/skills/messaging/internal.h"
#include "core/skills/messaging/messaging.h"

namespace messaging {

bool _is_composer(const screen::Item& it, std::optional<std::pair<int, int>> skip_xy) {
  if (calling::_is_search_box(it)) return false;
  if (skip_xy && *skip_xy == std::pair<int, int>{it.x, it.y}) return false;
  if (text::contains(text::lower(it.kind), "edittext")) return true;
  std::string rid = text::lower(it.rid);
  size_t slash = rid.rfind('/');
  std::string tail = slash == std::string::npos ? rid : rid.substr(slash + 1);
  for (std::string_view w : {"composer", "entry", "message_input", "chat_input", "message_content"})
    if (text::contains(tail, w)) return true;
  return false;
}

std::string _phone_front_messenger() {
  try {
    nlohmann::ordered_json target = _target();
    if (target.is_array() && target.size() > 1) return "";
    std::string pkg = text::lower(phones::front_package(_serial_of(target)));
    static const std::vector<std::pair<std::string_view, std::string_view>> KNOWN = {
        {"instagram", "instagram"}, {"telegram", "telegram"}, {"orca", "messenger"},
        {"messenger", "messenger"}, {"snapchat", "snapchat"}, {"whatsapp", "whatsapp"}};
    for (const auto& [frag, name] : KNOWN)
      if (text::contains(pkg, frag)) return std::string(name);
  } catch (const std::exception&) {
  }
  return "";
}

}  // namespace messaging
