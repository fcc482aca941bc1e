// The text a type-here command asks to type, and the device-mode tool.
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/skills/phone_apps/phone_apps.h"

namespace phone_apps {

std::string _type_here_text(const std::optional<std::string>& orig) {
  static const re::Pattern here(
      R"(^\W*(?:(?:ab|ok|okay|bhai|bro|to|toh|tu|are|arre|abe|abey|avai|abhi|yaar)\s+)*(?:(?:yaha|yahan|yahaan|idhar|isme|is\s*me|is\s*mein|ismein|search\s*(?:box|bar)?|box)\s*(?:par|pe|pr|per|mein|me|main)?\s+)(?:likh\s*do|likh\s*de|likho|likh|lik|type\s*kar\s*do|type\s*karo|type\s*kar|type)\s+(?P<t>.+?)\s*[.!?]*$)",
      re::I);
  static const re::Pattern plain(
      R"(^\W*(?:(?:ab|ok|okay|bhai|bro|to|toh|yaar)\s+)*type\s+(?:kar\s*do\s+|karo\s+|kar\s+)?(?P<t>.+?)\s*[.!?]*$)",
      re::I);
  std::string t = text::strip(orig.value_or(""));
  auto m = here.match(t);
  if (!m) m = plain.match(t);
  if (!m) return "";
  std::string got = text::strip(m->group("t"));
  std::vector<std::string> parts = text::split(got);
  if (parts.size() >= 2) {
    bool spelled = true;
    for (const std::string& p : parts) {
      std::u32string u = text::to_u32(p);
      if (u.size() != 1 || !text::isalnum(u[0])) spelled = false;
    }
    if (spelled) return text::lower(text::join(parts, ""));
  }
  return got;
}

std::string set_device_mode(const std::optional<std::string>& mode) {
  std::string m = text::lower(text::strip(mode.value_or("")));
  // Counted as a tool run even when the switch fails.
  agent::_current.set("tool_ran", true);
  std::string kind = text::startswith(m, {"phone", "mobile", "fone"}) ? "phone" : "pc";
  return agent::_switch_focus(kind);
}

}  // namespace phone_apps
