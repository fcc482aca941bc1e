// The skills the phone-mode steps hand an utterance to, by name, so one seam can stand in for
// them all.
#include <stdexcept>

#include "core/agent/chat_apps_face.h"
#include "core/agent/tables/tools.h"
#include "core/skills/calling/calling.h"
#include "core/skills/phone_apps/phone_apps.h"

namespace phone_apps {

namespace {

std::string str(const json& args, const char* k) {
  auto it = args.find(k);
  return (it != args.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

}  // namespace

std::string _skill(const std::string& name, const json& args) {
  if (SKILL_FN) return SKILL_FN(name, args);
  if (name == "_call_on_phone") return calling::_call_on_phone(str(args, "who"));
  if (name == "_dial_on_phone") return calling::_dial_on_phone(str(args, "name"), str(args, "number"));
  if (name == "_whatsapp_call_on_phone") {
    auto it = args.find("video");
    return calling::_whatsapp_call_on_phone(str(args, "who"), it != args.end() && it->is_boolean() && it->get<bool>());
  }
  if (name == "_phone_open_chat") return seams::chat_apps->phone_open_chat(str(args, "name"), str(args, "app"));
  return agent::TOOLS.call(name, args);
}

}  // namespace phone_apps
