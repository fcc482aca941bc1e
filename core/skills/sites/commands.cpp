#include <fmt/printf.h>

#include "base/env.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/server_face.h"
#include "core/language/tables/words.h"
#include "base/trace.h"
#include "core/pc/pc.h"
#include "core/skills/sites/site_commands.h"

namespace site_builder {

namespace {

constexpr double EDIT_WINDOW = 1800.0;
constexpr const char* SITE_WORD =
    R"((?:website|web\s*site|webpage|web\s*page|landing\s*page|portfolio|web\s*app|app|application))";

const re::Pattern& BUILD_SITE_RE() {
  static const re::Pattern p(std::string(R"(\b)") + SITE_WORD +
                                 R"(\b.{0,60}?\b(?:bana\w*|bna\w*|create|make|build|design)\b|\b(?:create|make|build|design)\b.{0,30}?\b)" +
                                 SITE_WORD + R"(\b)",
                             re::I);
  return p;
}
const re::Pattern& NOT_BUILD_RE() {
  static const re::Pattern p(R"(\b(?:khol\w*|open|install|download|delete|uninstall|band|close|update\s+kar|chala\w*)\b)", re::I);
  return p;
}
const re::Pattern& EDIT_SITE_RE() {
  static const re::Pattern p(
      R"(\b(?:website|site|app|page)\b.{0,15}?\b(?:mein|me|main|mai|par|pe|ka|ki|ke)\b.{0,80}?\b(?:jod\w*|add|daal\w*|dal\w*|badal\w*|change|hata\w*|remove|laga\w*|kar\s*do|kardo|karo|bana\s*do)\b)",
      re::I);
  return p;
}
const re::Pattern& SITE_GENERIC_RE() {
  static const re::Pattern p(
      R"(\b(?:website|web\s*site|webpage|web\s*page|landing\s*page|web\s*app|app|application|aplikeshan|eplikeshan|bana\w*|bna\w*|mana|create|make|build|design|ek|a|an|the|mere|meri|mera|liye|for|me|mujhe|tu|tum|aap|kya|sakti|sakte|sakta|skti|skte|ho|hai|hain|can|you|please|plz|do|de|dedo|to|achha|acha|achchha|vantorix|ok|okay|ab|abhi|koi|naya|nayi|new|ek|ise|isko|bhi)\b)",
      re::I);
  return p;
}
const re::Pattern& CAN_YOU_RE() {
  static const re::Pattern p(R"(\b(?:sakti|sakte|sakta|skti|skte|can\s+you)\b)", re::I);
  return p;
}
const re::Pattern& BANA_DO_RE() {
  static const re::Pattern p(R"(\bbana\s*do\b)", re::I);
  return p;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> _site_command(const std::optional<std::string>& orig) {
  std::string t = text::strip(orig.value_or(""));
  if (t.empty()) return std::nullopt;
  if (CAN_YOU_RE().search(t) && BUILD_SITE_RE().search(t)) return std::make_pair(std::string("ask"), std::string());
  if (agent::_current.get_bool("question")) return std::nullopt;
  Last l = last();
  bool recent = l.at != 0 && NOW_FN() - l.at < EDIT_WINDOW;
  if (recent && EDIT_SITE_RE().search(t) && !BUILD_SITE_RE().search(BANA_DO_RE().sub("", t))) {
    return std::make_pair(std::string("edit"), t);
  }
  if (!BUILD_SITE_RE().search(t) || NOT_BUILD_RE().search(t)) return std::nullopt;
  if (!_site_subject(t).empty()) return std::make_pair(std::string("build"), t);
  return std::make_pair(std::string("ask"), std::string());
}

std::string _site_subject(const std::optional<std::string>& req) {
  static const re::Pattern MARKS(R"([^\w\s])");
  std::string s = MARKS.sub(" ", req.value_or(""));
  s = SITE_GENERIC_RE().sub(" ", s);
  return text::normalize_spaces(s);
}

std::pair<std::string, std::string> _site_links(const std::string& slug) {
  const std::string path = fmt::sprintf("/sites/%s/", slug);
  return {agent::static_listener::pc_link(path), agent::static_listener::lan_link(path)};
}

seams::UrlOpened _open_site(const std::string& url, const std::string& lan, const std::string& title) {
  if (agent::_target_dev() == "phone" && !lan.empty()) return seams::app_control->open_url(lan, title);
  if (!pc::open_in_chrome(url))
    return {false, false, fmt::sprintf("I could not open it, sir -- %s.", pc::NO_BROWSER)};
  return {true, false, ""};
}

namespace {

// Where "opened it" took place, when the user may expect the other device; nothing when the
// test variable held the opening back.
std::string opened_where(const std::optional<seams::UrlOpened>& o) {
  if (!o) return "";
  if (o->on_phone) return " on your phone";
  return agent::_target_dev() == "phone" ? " on the PC" : "";
}

std::optional<seams::UrlOpened> open_unless_testing(const std::string& url, const std::string& lan,
                                                    const std::string& title) {
  if (!env::get("VANTORIX_TEST").empty()) return std::nullopt;
  return _open_site(url, lan, title);
}

}  // namespace

std::string build_website(const std::string& request, const std::string& name) {
  agent::_current.set("tool_ran", true);
  if (_site_subject(request).empty() && text::strip(name).empty()) return std::string(agent::SITE_ASK);
  SiteResult r = build(request, name);
  if (!r.ok) return r.note;
  auto [url, lan] = _site_links(r.slug);
  std::optional<seams::UrlOpened> opened = open_unless_testing(url, lan, r.title);
  trace::t(fmt::sprintf("### SITE built: %s -> %s (%s)", text::repr(text::cut(request, 80)), r.slug, r.title));
  const std::string phone_link = lan.empty() ? std::string() : " On your phone (same WiFi): " + lan;
  if (opened && !opened->done)
    return fmt::sprintf("Done, sir -- I made the %s '%s'. %s%s", r.note, r.title, opened->said, phone_link);
  return fmt::sprintf(
      "Done, sir -- I made the %s '%s' and opened it%s. To install it as an app, use the install icon in Chrome's "
      "address bar.%s",
      r.note, r.title, opened_where(opened), phone_link);
}

std::string update_website(const std::string& change) {
  agent::_current.set("tool_ran", true);
  SiteResult r = update(change);
  if (!r.ok) return r.note;
  auto [url, lan] = _site_links(r.slug);
  std::optional<seams::UrlOpened> opened = open_unless_testing(url, lan, r.title);
  if (opened && !opened->done) return fmt::sprintf("Done, sir -- I updated '%s'. %s", r.title, opened->said);
  return fmt::sprintf("Done, sir -- I updated '%s' and opened it again%s.", r.title, opened_where(opened));
}

}  // namespace site_builder
