// The link command of the last web answer, the two search tools, and web answers saved as notes.
#include <algorithm>

#include <fmt/format.h>

#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/language/grammar/grammar.h"
#include "core/language/tables/vocab.h"
#include "core/pc/pc.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/web/internal.h"
#include "core/skills/web/web.h"

namespace web {

namespace {

// The place in the list is the preference, the first entry being the most wanted. Each name keeps
// its dot so that it fits whatever ending the shop uses, as in "amazon.in" or "amazon.com".
const char* const SHOP_ORDER[] = {"flipkart.", "amazon.", "croma.", "reliancedigital.", "vijaysales.", "tatacliq.", "jiomart."};

// Lower is better: a flipkart address gives 0, an amazon one 1. An address that fits no entry
// gives 7, the length of the list, and so sorts behind every listed shop.
size_t shop_rank(const std::string& url) {
  size_t i = 0;
  for (; i < std::size(SHOP_ORDER); ++i)
    if (url.find(SHOP_ORDER[i]) != std::string::npos) break;
  return i;
}

std::string google_url(const std::string& words) { return agent::search_url("google", words).value_or(""); }

}  // namespace

// An empty optional means the text was not taken as a link command; a string is the reply to
// speak. The last web answer is used while it is fresh, otherwise a Google search for the current
// subject takes its place.
std::optional<std::string> _open_link_command(const std::string& text_in) {
  // Noun and verb may come in either order, with at most 40 characters between them and no line
  // break, since "." stops at one.
  static const re::Pattern link_re(
      R"(\b(?:link|website|site|page|lnk)\b.{0,40}?\b(?:khol\w*|open|dikha\w*)\b|\b(?:khol\w*|open|dikha\w*)\b.{0,40}?\b(?:link|website|site|page|lnk)\b)",
      re::I);
  static const re::Pattern refuse(R"(\bmat\s+khol)", re::I);
  static const re::Pattern buy_re(R"(\b(?:kharid\w*|khrid\w*|khridh\w*|buy|order|lena|leni|purchase|price|rate)\b)", re::I);
  static const re::Pattern shop_re(
      R"((?:amazon|flipkart|croma|reliancedigital|vijaysales|iplanet|tatacliq|jiomart|myntra|meesho|snapdeal|apple)\.)", re::I);
  std::string t = text::strip(agent::_strip_wake(text_in));
  if (!link_re.search(t) || refuse.search(t)) return std::nullopt;
  json sources = agent::_last_web.get("sources", json::array());
  // An answer exactly 600 seconds old still counts; at 601 the subject is used instead.
  if (now() - agent::_last_web.get_num("at") > 600 || !sources.is_array() || sources.empty()) {
    std::string product = _product_of(_fresh_subject(std::nullopt, 600));
    if (product.empty()) return std::nullopt;
    std::string words = product + (buy_re.search(t) ? " buy online" : "");
    pc::Done done = app_control::_open_url(google_url(words), "Google");
    // Set before the outcome is looked at, so a failed opening counts as a tool run too.
    agent::_current.set("tool_ran", true);
    if (!done.done) return done.said;
    return fmt::format("Opened Google for {}, sir.", product);
  }
  std::vector<std::string> cands;
  for (const json& s : sources) {
    // A source is an array with the title first and the address second; an entry of another shape
    // is passed over.
    if (!s.is_array() || s.size() < 2 || !s[1].is_string()) continue;
    std::string url = s[1].get<std::string>();
    if (url.rfind("http", 0) == 0 && url.find("news.google") == std::string::npos) cands.push_back(url);
  }
  if (cands.empty()) return std::nullopt;
  std::vector<std::string> shops;
  for (const auto& u : cands)
    if (shop_re.search(u)) shops.push_back(u);
  // Shops missing from SHOP_ORDER tie at the last rank, and the stable sort leaves them in the
  // order of the answer.
  std::ranges::stable_sort(shops, {}, shop_rank);
  // The wish to buy may stand in the command or in the earlier question: after "iphone 15 price
  // today" a bare "site kholo" goes to a shop.
  bool buying = buy_re.search(t) || buy_re.search(agent::_last_web.get_str("query"));
  std::string url = buying && !shops.empty() ? shops.front() : cands.front();
  std::string site = _site(url);
  pc::Done done = app_control::_open_url(url, site);
  agent::_current.set("tool_ran", true);
  // Said opened only when it opened: a phone that refused the address is told as such.
  if (!done.done) return done.said;
  return fmt::format("Opened the {} page, sir.", site);
}

std::vector<Source> web_results(const std::string& query, int limit) {
  if (WEB_RESULTS_FN) return WEB_RESULTS_FN(query, limit);
  std::vector<Source> out;
  // The titles as the page wrote them; whoever shows one decodes it.
  for (const Hit& h : _ddg_hits(query, limit, "", false)) out.push_back({h.title, h.url});
  return out;
}

// Only the name of the last app is cleared, and that happens even when no browser opens; its other
// fields stay.
std::string google_search(const std::string& query) {
  agent::_last_app.set("name", nullptr);
  if (!pc::open_in_browser(google_url(query), "google"))
    return "I could not search Google, sir -- " + std::string(pc::NO_BROWSER) + ".";
  return "Searched Google for: " + query;
}

// Both a failed search and an empty one end in google_search; only the failure prints a line.
std::string search_web(const std::string& query) {
  std::vector<Source> found;
  try {
    found = web_results(query, 5);
  } catch (const std::exception& e) {
    print::tagged("search_web", print::describe(e), 160);
    return google_search(query);
  }
  if (found.empty()) return google_search(query);
  // The two arrays run in step: the address at a place belongs to the label at the same place, so
  // neither may skip an entry alone.
  json labels = json::array(), data = json::array();
  for (const Source& s : found) {
    labels.push_back(text::cut(unescape(s.title), 70));
    data.push_back(s.url);
  }
  return agent::choices()->offer("site", labels, data, "Which one shall I open?");
}

std::string _web_note(const std::string& question, const std::string& answer, const Sources& sources) {
  std::string title = _web_query(question);
  // A question that yields no query words still gets a title: the question itself.
  if (title.empty()) title = question;
  title = text::normalize_spaces(title);
  std::string note = text::upper(title) + "\n" + local_time("%d %B %Y") + "\n\n" + answer;
  if (!sources.empty()) note += "\n\n\nSOURCES\n" + _sources_lines(sources);
  std::string path = _save_note(title, note);
  _open_note(path);
  return path;
}

}  // namespace web
