#include <exception>

#include <fmt/printf.h>

#include "base/print.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/search_face.h"
#include "core/agent/tables/tools.h"
#include "core/agent/whatsapp_pc_face.h"
#include "core/language/tables/vocab.h"
#include "core/pc/pc.h"
#include "core/pc/whatsapp.h"
#include "core/skills/find/find.h"

namespace finding {

namespace {

std::string nice_name(const std::string& a) {
  if (a == "whatsapp") return "WhatsApp";
  std::string out;
  bool after_letter = false;
  for (char32_t c : text::to_u32(a)) {
    std::string ch = text::to_utf8(c);
    out += after_letter ? text::lower(ch) : text::upper(ch);
    after_letter = text::isalpha(c);
  }
  return out;
}

}  // namespace

std::string find_in_app(const std::string& what, const std::string& app, const std::string& question) {
  std::string q = text::normalize_spaces(what);
  std::string a = _app_key(app);
  std::string ask = text::strip(question);
  if (ask.empty()) ask = text::strip(agent::_current.get_str("text"));
  if (ask.empty()) ask = q;
  agent::_current.set("tool_ran", true);
  if (q.empty()) return "What should I look for, sir?";
  if (a.empty() || a == "contacts" || a == "phonebook") return contact_exists(q, a);
  std::string dev = agent::_target_dev();
  std::string nice = nice_name(a);

  if (dev == "phone") {
    std::optional<seams::AppSearch> err = _phone_find_search(q, a);
    if (err && err->how == seams::SearchDone::no_box)
      return agent::TOOLS.call(
          "vision_task",
          json{{"goal", fmt::sprintf("Open %s, search for '%s' and read me the results. Only look -- do not "
                                            "open a chat, send, play, buy or change anything.",
                                            nice, q)}});
    if (err) return err->said;
    return _screen_answer(ask, _screen_lines("phone"), nice + " on your phone", q);
  }

  if (a == "whatsapp") {
    std::vector<std::string> names;
    try {
      names = seams::whatsapp_pc->contact_options(q).value_or(std::vector<std::string>{});
    } catch (const std::exception& e) {
      print::tagged("find whatsapp pc", print::python_form(e), 120);
      return "I could not open WhatsApp on the PC, sir.";
    }
    Lines lines;
    if (!names.empty()) lines.push_back("Chats and contacts found: " + text::join(names, ", "));
    for (std::string& l : _screen_lines("pc")) lines.push_back(std::move(l));
    try {
      (void)seams::whatsapp_pc->clear_search();
    } catch (const std::exception&) {
    }
    return _screen_answer(ask, lines, "WhatsApp", q);
  }

  if (auto url = agent::search_url(a, q, true)) {
    // Without the page, the screen read below would answer from whatever else is in front.
    if (!pc::open_in_chrome(*url)) return fmt::sprintf("I could not open %s on the PC, sir -- %s.", nice, pc::NO_BROWSER);
    _sleep(3.5 * agent::SEND_WAIT.load());
    return _screen_answer(ask, _screen_lines("pc"), nice, q);
  }
  return agent::TOOLS.call(
      "pc_task", json{{"goal", fmt::sprintf("Open %s, search for '%s' and tell me what you find. Only look -- do "
                                                   "not open, send, play, buy or change anything.",
                                                   nice, q)}});
}

std::string site_search(const std::string& query, const std::string& site) {
  agent::_current.set("tool_ran", true);
  std::string q = text::strip(query);
  std::string a = text::lower(text::strip(site));
  if (q.empty()) return "What should I search for, sir?";
  if (agent::_target_dev() == "phone")
    return agent::TOOLS.call("phone_search", json{{"query", q}, {"app", a}});
  return seams::search->pc_site_search(q, a);
}

}  // namespace finding
