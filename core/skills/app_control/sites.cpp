// Spoken site names to web addresses, and opening an address on the phone or in the PC browser.
#include <filesystem>

#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/trace.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/language/tables/vocab.h"
#include "core/pc/pc.h"
#include "core/phones/phones.h"
#include "core/skills/app_control/app_control.h"

namespace app_control {

const std::vector<std::pair<std::string, std::string>> APP_SITES = {
    {"hotstar", "https://www.hotstar.com"},     {"jiocinema", "https://www.jiocinema.com"},
    {"zomato", "https://www.zomato.com"},       {"paytm", "https://paytm.com"},
    {"threads", "https://www.threads.net"},     {"blinkit", "https://blinkit.com"},
    {"zepto", "https://www.zeptonow.com"},      {"nykaa", "https://www.nykaa.com"},
    {"pinterest", "https://www.pinterest.com"}, {"quora", "https://www.quora.com"},
};

const std::vector<std::string> NO_SITE_APPS = {"whatsapp", "whats app", "wa", "chrome", "google chrome"};

namespace {

constexpr std::string_view GOOGLE_SEARCH = "https://www.google.com/search?q=";

const std::string* app_site(const std::string& key) {
  for (const auto& [k, v] : APP_SITES)
    if (k == key) return &v;
  return nullptr;
}

bool no_site(const std::string& key) {
  for (const auto& n : NO_SITE_APPS)
    if (n == key) return true;
  return false;
}

bool web_search_key(const std::string& key) {
  auto t = agent::SEARCH_URLS.get(key);
  return t && agent::is_web_template(*t);
}

bool host_shaped(const std::string& key) {
  static const re::Pattern host(R"([a-z0-9-]+(?:\.[a-z0-9-]+)+)");
  return static_cast<bool>(host.fullmatch(key));
}

// Candidates of the similarity step, in table order; a key in two tables is there twice.
const std::vector<std::string>& candidates() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> all;
    for (const auto& e : agent::WEBSITES) all.emplace_back(e.key);
    for (const auto& [k, v] : APP_SITES) all.push_back(k);
    for (const auto& e : agent::SEARCH_URLS)
      if (agent::is_web_template(e.value)) all.emplace_back(e.key);
    std::vector<std::string> kept;
    for (const auto& k : all)
      if (text::len(k) >= 4 && !no_site(k) && k.find('.') == std::string::npos) kept.push_back(k);
    return kept;
  }();
  return list;
}

std::string no_blanks(const std::string& s) { return text::replace(s, " ", ""); }

}  // namespace

std::string _site_key(const std::optional<std::string>& name) {
  std::string key = text::strip(text::lower(text::join(text::split(name.value_or("")), " ")));
  if (key.empty() || no_site(key)) return "";
  if (agent::WEBSITES.contains(key) || app_site(key) || web_search_key(key)) return key;
  if (host_shaped(key)) return key;
  std::string flat = no_blanks(key);
  if (text::len(flat) < 4) return "";
  const std::string* best = nullptr;
  double best_score = 0.0;
  for (const std::string& c : candidates()) {
    double r = seams::phone_apps->name_ratio(flat, no_blanks(c));
    if (r > best_score) {
      best_score = r;
      best = &c;
    }
  }
  return (best && best_score >= 0.82) ? *best : "";
}

std::string _phone_site_for(const std::optional<std::string>& name) {
  std::string key = _site_key(name);
  if (key.empty()) return "";
  if (auto home = agent::WEBSITES.get(key)) return *home;
  if (const std::string* home = app_site(key)) return *home;
  std::string tmpl = agent::SEARCH_URLS.get(key, "");
  if (agent::is_web_template(tmpl)) {
    size_t scheme_end = tmpl.find("://");
    if (scheme_end != std::string::npos) {
      size_t host_end = tmpl.find_first_of("/?#", scheme_end + 3);
      return tmpl.substr(0, host_end);
    }
  }
  if (host_shaped(key)) return "https://" + key;
  return "";
}

pc::Done _open_url(const std::string& url, const std::string& label) {
  seams::UrlOpened r = _open_url_at(url, label);
  return {r.done, r.said};
}

seams::UrlOpened _open_url_at(const std::string& url, const std::string& label) {
  try {
    if (auto key = agent::search_key_in(text::lower(label + " " + url)))
      agent::_last_site.update(json{{"name", *key}, {"at", agent::now_seconds()}});
  } catch (const std::exception&) {
    // the site memory is a convenience; the address still opens
  }
  if (agent::_target_dev() == "phone") {
    try {
      Target target = _phone_target("");
      if (!target.is_null()) {
        phones::PhoneResults results = phones::open_url(url, target);
        if (phones::count_ok(results) > 0) return {true, true, "Opened on your phone: " + label};
        std::string why;
        if (!results.empty()) {
          json ids = json::array();
          for (const auto& [id, ok] : results) ids.push_back(id);
          why = phones::last_error(ids);
        }
        return {false, true,
                "I could not open " + label + " on your phone, sir" + (why.empty() ? "" : " -- " + why) + "."};
      }
    } catch (const std::exception& e) {
      print::tagged("phone par site nahi khuli, PC par khol raha hoon", print::describe(e), 160);
    }
  }
  if (!pc::open_in_chrome(url))
    return {false, false, "I could not open " + label + ", sir -- " + pc::NO_BROWSER + "."};
  std::error_code ec;
  bool chrome = std::filesystem::exists(pc::CHROME(), ec);
  return {true, false, (chrome ? "Opened in Chrome: " : "Opened in the browser: ") + label};
}

std::string open_website_untraced(const std::string& site) {
  std::string key = text::lower(text::strip(site));
  static const std::vector<std::string> wa_keys = {"whatsapp", "whats app", "wa", "whatsapp web"};
  static const re::Pattern browser_word(R"(\b(?:web|chrome|browser|site|website)\b)", re::I);
  bool wa = std::find(wa_keys.begin(), wa_keys.end(), key) != wa_keys.end();
  if (wa && agent::_target_dev() != "phone" &&
      !browser_word.search(agent::_current.get_str("text") + " " + key)) {
    PcApp r = pc_open("whatsapp");
    if (!r.unknown) return r.said;
  }
  std::string url;
  if (auto home = agent::WEBSITES.get(key)) url = *home;
  else if (text::startswith(site, "http")) url = site;
  else if (site.find('.') != std::string::npos) url = "https://" + site;
  else url = std::string(GOOGLE_SEARCH) + text::replace(site, " ", "+");
  std::string label = agent::WEBSITES.contains(key) ? key : url;
  return _open_url(url, label).said;
}

// Traced here rather than at the tool table, as every traced tool is.
std::string open_website(const std::string& site) {
  return trace::call("agent.open_website", [&] { return open_website_untraced(site); }, site);
}

std::string pc_search_web(const std::string& query) {
  agent::_last_app.set("name", nullptr);
  seams::UrlOpened r = _open_url_at(std::string(GOOGLE_SEARCH) + agent::url_quote(query), "search");
  // A phone that refused, or a browser that did not start, is said as such, not as a search done.
  if (!r.done && r.on_phone) return r.said;
  if (!r.done) return "I could not search for " + query + ", sir -- " + pc::NO_BROWSER + ".";
  return "Searched for: " + query;
}

std::string open_pc_app(const std::string& name) { return pc_open_app(name); }

std::string pc_list_apps(const std::string& filter) {
  std::vector<std::string> names = pc::list_apps(filter, 40);
  if (names.empty()) return filter.empty() ? "No app found." : "No app found for '" + filter + "'.";
  return std::to_string(names.size()) + " apps: " + text::join(names, ", ");
}

}  // namespace app_control
