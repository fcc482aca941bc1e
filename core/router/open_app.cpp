// Opening an app or a web site, and a dictated reply into the chat open on the PC.
#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/phone_apps_face.h"
#include "core/language/tables/vocab.h"
#include "core/language/tables/words.h"
#include "core/router/rules.h"

namespace router {

const re::Pattern& MEDIA_MSG_RE() {
  static const re::Pattern p(R"((message|reply|gaana|gana|song|video|chat|search|dhoond))");
  return p;
}

const re::Pattern& REPLY_FORM_RE() {
  static const re::Pattern p(
      R"(\breply\s*(?:kar\s*do|kardo|karo|kr\s*do|kro|likh\s*do|likho?|bhej\s*do|bhejo?|de\s*do|dedo)\s*[:\-]?\s*(.+)$)",
      re::I);
  return p;
}

const re::Pattern& REPLY_FORM2_RE() {
  static const re::Pattern p(R"(\breply\s*[:\-]\s*(.+)$)", re::I);
  return p;
}

namespace {

constexpr std::string_view kPcApps[] = {"whatsapp", "notepad", "calculator", "calc",     "spotify", "telegram",
                                        "paint",    "cmd",     "explorer",   "vlc",      "settings"};

bool pc_app(std::string_view app) {
  for (std::string_view a : kPcApps)
    if (a == app) return true;
  return false;
}

Step open_app(Turn& t) {
  if (MEDIA_MSG_RE().search(t.low)) return pass();
  std::optional<std::string> app;
  if (!t.question) app = agent::_app_target(t.orig);
  if (!app || app->empty()) return pass();

  if (t.said_phone || agent::_phone_focused(t.low)) {
    if (seams::app_control->site_key(*app) && !agent::PHONE_CLOSE_RE().search(t.low))
      return answer(tool("phone_open_app", {{"app", *app}}));
    return answer(seams::phone_apps->phone_app_missing(*app, "open"));
  }
  if (pc_app(*app)) return answer(tool("pc_open_app", {{"app", *app}}));
  if (agent::WEBSITES.contains(*app)) return answer(tool("open_website", {{"site", *app}}));
  if (std::optional<std::string> domain = agent::_spoken_domain(*app); domain && !domain->empty()) {
    std::optional<std::string> site = agent::_known_site(*domain);
    return answer(tool("open_website", {{"site", site ? *site : *domain}}));
  }
  return answer(tool("pc_open_app", {{"app", *app}}));
}

Step reply_to_chat(Turn& t) {
  auto m = REPLY_FORM_RE().search(t.text);
  if (!m) m = REPLY_FORM2_RE().search(t.text);
  if (m) {
    std::string said = text::strip(m->group(1));
    if (!said.empty()) return answer(tool("send_reply", {{"text", said}}));
  }
  return pass();
}

}  // namespace

Step open_app_rules(Turn& t) {
  if (Step s = open_app(t)) return s;
  return reply_to_chat(t);
}

}  // namespace router
