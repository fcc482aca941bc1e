// Search result pages (DuckDuckGo's HTML page, Bing), the cached search over both, and the
// news feed.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/skills/web/internal.h"
#include "core/skills/web/web.h"
#include "settings/config.h"

namespace web {

// ---- shared pieces

std::string base_url(const char* key, const char* def) {
  return text::rstrip(text::strip(config::get_str(key, def)), "/");
}

void say_failed(std::string_view tag, std::string_view what, const std::exception& e, size_t n) {
  // Redaction runs on the full text before the cut, because a secret cut in half might no longer
  // be recognised.
  print::tagged(tag, std::string(what) + " " + text::cut(print::redact(print::describe(e)), n), 0);
}

double now() { return agent::now_seconds(); }

namespace {
// Lower-case words that are common in price, news, weather and score questions. A query word
// outside this list is treated as the place or subject: _hit_fits insists on finding one,
// _bing_order moves them forward, and _news_headlines searches for them. Adding a word here
// changes all three.
const std::set<std::string, std::less<>> PLAIN = {
    "10",     "big",      "bitcoin",  "breaking", "carat",     "cng",     "crypto",      "diesel", "dollar", "euro",
    "evening", "forecast", "gold",    "gram",     "grams",     "headline", "headlines",  "hourly", "important",
    "india",  "ipl",      "kg",       "litre",    "live",      "lpg",     "main",        "morning", "news", "nifty",
    "night",  "per",      "petrol",   "platinum", "price",     "prices",  "rain",        "rate",   "rates", "rupee",
    "score",  "scorecard", "sensex",  "silver",   "temperature", "top",   "weather"};
// _bing_order puts these at the end of a query, and _news_headlines leaves them out of its search.
const std::set<std::string, std::less<>> TIME = {"today", "yesterday", "tomorrow", "latest", "tonight"};
}  // namespace

bool is_plain_word(std::string_view w) { return PLAIN.contains(w); }
bool is_time_word(std::string_view w) { return TIME.contains(w); }
bool all_digits(std::string_view w) { return text::isdigit(w); }

// ---- the fit test and Bing's cleaner

bool _hit_fits(const std::string& query, const std::string& title, const std::string& snippet, const std::string& url) {
  // Applied to lower-cased text, this finds only Latin letters and digits, so a query in
  // Devanagari alone yields no words and passes every hit below.
  static const re::Pattern word("[a-z0-9]+");
  static const std::set<std::string, std::less<>> stop = {"today", "india", "latest", "now", "the", "and"};
  std::vector<std::string> words;
  for (std::string w : word.findall(text::lower(query)))
    if (w.size() >= 3 && !stop.contains(w)) words.push_back(std::move(w));
  if (words.empty()) return true;
  std::string hay = text::lower(title + " " + snippet + " " + url);
  bool any_place = false, place_found = false;
  size_t found = 0;
  for (const std::string& w : words) {
    // This is a plain substring test, so "rate" is also found inside "rates".
    bool in = hay.find(w) != std::string::npos;
    found += in;
    if (!is_plain_word(w)) {
      any_place = true;
      place_found |= in;
    }
  }
  // The place or subject must appear, whatever else matches. For "gold rate delhi" a page with
  // "gold" and "rate" but no "delhi" is refused, although two of three words fit. With several
  // such words, one is enough.
  if (any_place && !place_found) return false;
  // At least half of the words must be found; comparing doubled counts avoids rounding, so three
  // words need two.
  return found * 2 >= words.size();
}

std::string clean(std::string_view x) {
  static const re::Pattern tag("<[^>]+>");
  // Tags become spaces so that words on either side do not run together. Entities are decoded only
  // afterwards, so an escaped "&lt;b&gt;" stays as visible text and is not removed as a tag.
  std::string s = unescape(tag.sub(" ", x));
  s = text::replace(s, "\u00b7", " ");
  s = text::replace(s, "\u00a0", " ");
  return text::normalize_spaces(s);
}

// ---- query strings

namespace {

// The first value of `key` in a query string, decoded as a form value; "" when missing.
std::string query_value(std::string_view qs, std::string_view key) {
  for (const std::string& part : text::split(qs, "&")) {
    size_t eq = part.find('=');
    if (eq == std::string::npos) continue;
    // "+" must become a space before percent decoding; the other way round, a "%2B" that means a
    // real plus would be lost.
    std::string k = http::percent_decode(text::replace(part.substr(0, eq), "+", " "));
    if (k != key) continue;
    std::string v = http::percent_decode(text::replace(part.substr(eq + 1), "+", " "));
    // An empty value does not end the search, so a later part with the same key can still supply
    // one.
    if (!v.empty()) return v;
  }
  return "";
}

std::string query_of(std::string_view url) {
  size_t q = url.find('?');
  if (q == std::string_view::npos) return "";
  std::string_view rest = url.substr(q + 1);
  return std::string(rest.substr(0, rest.find('#')));
}

// A result page is read whole up to this size; a real one is far smaller.
constexpr std::size_t RESULT_PAGE_CAP = 800000;

std::string get_page(const std::string& url, const char* lang, double timeout) {
  http::Response r = fetch(url, {{"User-Agent", UA}, {"Accept-Language", lang}}, timeout, RESULT_PAGE_CAP);
  // Broken bytes are dropped here once, so the parsers and patterns that follow work on valid
  // UTF-8.
  return drop_invalid_utf8(r.body);
}

}  // namespace

// ---- the two result pages

Hits _ddg_hits(const std::string& query, int limit, const std::string& region, bool decode) {
  std::string url = base_url("duckduckgo_base_url", "https://html.duckduckgo.com") + "/html/?q=" + quote(query);
  if (!region.empty()) url += "&kl=" + region;
  std::string page = get_page(url, "en-US,en", 12);
  static const re::Pattern tag("<[^>]+>");
  std::string redirect = "//" + config::get_str("duckduckgo_domain", "duckduckgo.com") + "/l/?uddg=";
  std::vector<ResultLink> links = ddg_links(page);
  Hits out;
  std::set<std::string> seen;
  for (size_t i = 0; i < links.size() && static_cast<int>(out.size()) < limit; ++i) {
    std::string title = text::normalize_spaces(tag.sub("", links[i].title));
    std::string href = links[i].href;
    if (href.rfind(redirect, 0) == 0) href = query_value(query_of("https:" + href), "uddg");
    // The snippet is looked for only between this link and the next one, so a result without a
    // snippet does not take its neighbour's.
    size_t from = links[i].end, to = i + 1 < links.size() ? links[i + 1].start : page.size();
    std::string snippet;
    if (auto m = ddg_snippet(std::string_view(page).substr(from, to - from)))
      snippet = text::normalize_spaces(unescape(tag.sub("", *m)));
    // Skipped entries do not count towards the limit. Duplicates are judged after the redirect is
    // resolved, so two different redirects to one page count as the same hit.
    if (href.rfind("http", 0) != 0 || title.empty() || seen.contains(href)) continue;
    seen.insert(href);
    out.push_back({decode ? unescape(title) : title, href, snippet});
  }
  return out;
}

namespace {

// Gives the real address behind a Bing click link and returns other addresses unchanged. A click
// link that cannot be decoded gives "", which _bing_hits drops because it does not start with
// "http".
std::string unwrap_bing(const std::string& url) {
  std::string marker = config::get_str("bing_domain", "bing.com") + "/ck/a";
  if (url.find(marker) == std::string::npos) return url;
  // An address the URL parser refuses is a broken page, not a missing result.
  std::string net = url.substr(url.find("//") == std::string::npos ? 0 : url.find("//") + 2);
  net = net.substr(0, net.find_first_of("/?#"));
  // True when just one of the two brackets is present. The exception passes through _bing_hits to
  // _web_hits, which logs it and stops asking Bing.
  if ((net.find('[') == std::string::npos) != (net.find(']') == std::string::npos))
    throw std::invalid_argument("Invalid IPv6 URL");
  std::string u = query_value(query_of(url), "u");
  if (u.rfind("a1", 0) != 0) return "";
  std::string b = u.substr(2);
  // The value uses the URL variant of base64 without padding, so the two special characters are
  // mapped back and "=" is added up to a multiple of four: 19 characters get one.
  for (char& c : b) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (b.size() % 4) b += '=';
  auto bytes = base64::decode(b);
  return bytes ? drop_invalid_utf8(*bytes) : "";
}

}  // namespace

Hits _bing_hits(const std::string& query, int limit) {
  std::string url =
      base_url("bing_base_url", "https://www.bing.com") + "/search?q=" + quote(query) + "&cc=IN&setlang=en";
  std::string page = get_page(url, "en-IN,en;q=0.9", 10);
  Hits out;
  for (std::string_view b : bing_blocks(page)) {
    auto h = bing_heading(b);
    if (!h) continue;
    // The address is unescaped first, because "&amp;" in the page would otherwise hide the "u"
    // parameter from the query parser.
    std::string target = unwrap_bing(unescape(h->first));
    std::string title = clean(h->second);
    // A hit with no title would be read out as nothing; the DuckDuckGo reader skips it too.
    if (target.rfind("http", 0) == 0 && !title.empty()) {
      auto p = bing_paragraph(b);
      out.push_back({title, target, p ? clean(*p) : ""});
    }
    if (static_cast<int>(out.size()) >= limit) break;
  }
  return out;
}

std::string _bing_order(const std::string& query, bool place_first) {
  static const std::set<std::string, std::less<>> lead_words = {"gold",   "silver", "platinum", "petrol",
                                                                 "diesel", "cng",    "lpg",      "dollar",
                                                                 "euro",   "bitcoin", "sensex",  "nifty",
                                                                 "news",   "weather", "score",   "ipl"};
  // Sorts the words into four groups without losing any. "gold rate today delhi" gives lead
  // "gold", time "today", place "delhi" and rest "rate", so the result is "delhi gold rate today"
  // with the place first and "gold delhi rate today" without.
  std::vector<std::string> words = text::split(query), lead, timew, place, rest;
  for (const auto& w : words)
    if (lead_words.contains(text::lower(w))) lead.push_back(w);
  for (const auto& w : words)
    if (is_time_word(text::lower(w))) timew.push_back(w);
  auto in = [](const std::vector<std::string>& v, const std::string& w) { return std::ranges::find(v, w) != v.end(); };
  // Numbers are not places, so a year or an amount ends up in rest.
  for (const auto& w : words)
    if (!in(lead, w) && !in(timew, w) && !is_plain_word(text::lower(w)) && !all_digits(w)) place.push_back(w);
  for (const auto& w : words)
    if (!in(lead, w) && !in(timew, w) && !in(place, w)) rest.push_back(w);
  std::vector<std::string> all;
  for (auto* part : place_first ? std::vector{&place, &lead, &rest, &timew} : std::vector{&lead, &place, &rest, &timew})
    all.insert(all.end(), part->begin(), part->end());
  return text::join(all, " ");
}

// ---- the cached search

namespace {
// One finished search: the time it was stored, in seconds from now(), its hits, and the engines
// that supplied them, such as "duckduckgo+bing".
struct Cached {
  double at;
  Hits hits;
  std::string engine;
};
// Guards both CACHE and last_ddg. It is held only for short reads and writes, never during a
// request or a wait, so a slow search does not block the others.
std::mutex cache_mu;
std::map<std::string, Cached> CACHE;
double last_ddg = 0.0;
}  // namespace

// Clearing last_ddg as well lets the next search start without the pause between requests.
void _reset_hits() {
  std::lock_guard<std::mutex> g(cache_mu);
  CACHE.clear();
  last_ddg = 0.0;
}

std::pair<Hits, std::string> _web_hits(const std::string& query, int limit) {
  // Case and outer spaces do not matter, so "Gold Rate " and "gold rate" share one entry.
  std::string key = text::strip(text::lower(query));
  {
    std::lock_guard<std::mutex> g(cache_mu);
    // Entries count for ten minutes. Older ones are not erased but replaced by the next successful
    // search for the same key.
    if (auto it = CACHE.find(key); it != CACHE.end() && now() - it->second.at < 600)
      return {it->second.hits, it->second.engine};
  }
  Hits hits;
  std::vector<std::string> used;
  try {
    double last;
    {
      std::lock_guard<std::mutex> g(cache_mu);
      last = last_ddg;
    }
    double elapsed = now() - last;
    if (elapsed < 1.5) {
      // Keeps DuckDuckGo requests 1.5 seconds apart: 0.4 seconds after the last one, the wait is
      // 1.1. If the clock was set back, elapsed is negative and the minimum still limits the wait
      // to 1.5.
      double wait = std::min(1.5, 1.5 - elapsed);
      if (SLEEP_FN) SLEEP_FN(wait);
      else std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    {
      std::lock_guard<std::mutex> g(cache_mu);
      // Stamped before the request, so one that fails also delays the next.
      last_ddg = now();
    }
    hits = _ddg_hits(query, limit, "in-en");
    if (!hits.empty()) used.push_back("duckduckgo");
  } catch (const std::exception& e) {
    say_failed("web", "duckduckgo failed:", e);
    hits.clear();
  }
  if (hits.size() < 3) {
    // Bing is tried with the query in two word orders, the second only if it really differs and
    // the first did not bring the total to three hits.
    std::vector<std::string> tries = {_bing_order(query)};
    if (std::string second = _bing_order(query, false); second != tries[0]) tries.push_back(second);
    for (const std::string& bq : tries) {
      try {
        // Built anew for each try, so the second order does not repeat what the first one added.
        std::set<std::string> seen;
        for (const Hit& h : hits) seen.insert(h.url);
        Hits more;
        for (Hit& h : _bing_hits(bq, limit))
          if (!seen.contains(h.url) && _hit_fits(query, h.title, h.url, h.snippet)) more.push_back(std::move(h));
        if (!more.empty()) {
          hits.insert(hits.end(), more.begin(), more.end());
          if (std::ranges::find(used, "bing") == used.end()) used.push_back("bing");
        }
      } catch (const std::exception& e) {
        say_failed("web", "bing failed:", e);
        // An error ends the Bing tries, since another word order would hardly help; hits collected
        // so far are kept.
        break;
      }
      if (hits.size() >= 3) break;
    }
  }
  std::string engine = text::join(used, "+");
  // Empty results are not cached, so a passing failure does not block the same question for ten
  // minutes.
  if (!hits.empty()) {
    std::lock_guard<std::mutex> g(cache_mu);
    CACHE[key] = {now(), hits, engine};
  }
  return {hits, engine};
}

// ---- the news feed

namespace {

// The date and time exactly as the feed wrote them, in the feed's own zone. instant() turns them
// into a comparable point in time; the headlines print them as they are.
struct When {
  int y, mo, d, h, mi, s;
  std::optional<int> offset;  // minutes east of UTC; none: the zone is unknown
};

// Days from 1970-01-01 in the Gregorian calendar. Years are counted from March, so the leap day
// falls at the end. For 1970-01-01 the year becomes 1969, era 4, with 369 years and 306 days in
// it: 584388 + 135080 - 719468 = 0.
long days_from_civil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years as well.
  long era = (y >= 0 ? y : y - 399) / 400;
  auto yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// An Internet Message Format date ("Tue, 03 Mar 2026 10:15:00 GMT", obsolete forms too).
std::optional<When> parse_date(const std::string& s) {
  static const re::Pattern p(
      R"(^\s*(?:[A-Za-z]+,?\s*)?(\d{1,2})\s+([A-Za-z]{3})[A-Za-z]*\s+(\d{2,4})\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([A-Za-z]+|[+-]\d{4})?\s*$)");
  auto m = p.match(s);
  if (!m) return std::nullopt;
  When w{};
  w.d = std::stoi(m->group(1));
  // Brings "MAR" or "mar" to the "Mar" of the table; the pattern has already cut "March" to three
  // letters.
  std::string mon = text::title(text::lower(m->group(2)));
  int mo = 0;
  for (int i = 0; i < 12; ++i)
    if (mon == MONTHS[i]) mo = i + 1;
  if (!mo) return std::nullopt;
  w.mo = mo;
  w.y = std::stoi(m->group(3));
  // Two-digit years from 69 up belong to the 1900s, and 00 to 68 to the 2000s.
  if (m->group(3).size() == 2) w.y += w.y > 68 ? 1900 : 2000;
  w.h = std::stoi(m->group(4));
  w.mi = std::stoi(m->group(5));
  w.s = m->has(6) ? std::stoi(m->group(6)) : 0;
  // Seconds up to 61 are allowed to leave room for leap seconds. The month needs no check, as it
  // came from the table.
  if (w.d < 1 || w.d > 31 || w.h > 23 || w.mi > 59 || w.s > 61) return std::nullopt;
  std::string z = text::upper(m->group(7));
  static const std::map<std::string, int> zones = {{"UT", 0},     {"UTC", 0},    {"GMT", 0},   {"Z", 0},
                                                   {"EST", -300}, {"EDT", -240}, {"CST", -360}, {"CDT", -300},
                                                   {"MST", -420}, {"MDT", -360}, {"PST", -480}, {"PDT", -420}};
  if (!z.empty() && (z[0] == '+' || z[0] == '-')) {
    int v = std::stoi(z.substr(1));
    // Splits hours from minutes: "+0530" is read as 530, which gives 5 * 60 + 30 = 330 minutes.
    int off = (v / 100) * 60 + v % 100;
    // In mail dates "-0000" says that the zone is not known, so the offset stays empty, as it does
    // for zone names outside the table.
    if (z != "-0000") w.offset = z[0] == '-' ? -off : off;
  } else if (auto it = zones.find(z); it != zones.end()) {
    w.offset = it->second;
  }
  return w;
}

double instant(const When& w) {
  double civil = static_cast<double>(days_from_civil(w.y, w.mo, w.d)) * 86400 + w.h * 3600 + w.mi * 60 + w.s;
  // Zones east of UTC are ahead, so their offset is subtracted: 10:15 at +0530 is 04:45 UTC.
  if (w.offset) return civil - *w.offset * 60.0;
  std::tm tm{};
  tm.tm_year = w.y - 1900;
  tm.tm_mon = w.mo - 1;
  tm.tm_mday = w.d;
  tm.tm_hour = w.h;
  tm.tm_min = w.mi;
  tm.tm_sec = w.s;
  // With no zone given, the time is read as this machine's local time, and -1 lets the library
  // decide whether summer time applied.
  tm.tm_isdst = -1;
  return static_cast<double>(std::mktime(&tm));
}

}  // namespace

// Undated items get the start of 1970 and so end up behind current news when sorted newest first.
double _headline_key(const std::optional<double>& when) { return when ? *when : 0.0; }

std::vector<std::string> _news_headlines(const std::string& query, int limit) {
  // Keeps only the words that name a subject: "cricket news today" searches for "cricket", while
  // "latest news" leaves nothing and gets the general feed.
  std::vector<std::string> topic;
  for (const std::string& w : text::split(query)) {
    std::string low = text::lower(w);
    if (!is_plain_word(low) && !is_time_word(low)) topic.push_back(w);
  }
  std::string base = base_url("google_news_base_url", "https://news.google.com");
  // The search form adds "when:2d", which limits results to the last two days.
  std::string url = topic.empty() ? base + "/rss?hl=en-IN&gl=IN&ceid=IN:en"
                                  : base + "/rss/search?q=" + http::percent_encode(text::join(topic, " ") + " when:2d", true) +
                                        "&hl=en-IN&gl=IN&ceid=IN:en";
  http::Response r = fetch(url, {{"User-Agent", UA}}, 8);
  std::string feed = drop_invalid_utf8(r.body);
  static const re::Pattern item("<item>(.*?)</item>", re::S);
  static const re::Pattern title("<title>(.*?)</title>", re::S);
  static const re::Pattern cdata(R"(<!\[CDATA\[|\]\]>)");
  static const re::Pattern pub("<pubDate>(.*?)</pubDate>");
  struct Item {
    std::optional<When> when;
    std::string title;
  };
  std::vector<Item> items;
  for (const std::string& it : item.findall(feed)) {
    auto t = title.search(it);
    if (!t) continue;
    // The CDATA markers are removed and the text between them stays; entities are decoded after
    // that.
    Item one{std::nullopt, text::strip(unescape(cdata.sub("", t->group(1))))};
    if (auto p = pub.search(it)) one.when = parse_date(p->group(1));
    items.push_back(std::move(one));
  }
  // Search results are put newest first, and the stable sort keeps the feed's order for equal or
  // missing dates. The general feed is left in the order it arrived.
  if (!topic.empty())
    std::ranges::stable_sort(items, std::greater<>(), [](const Item& i) {
      return _headline_key(i.when ? std::optional<double>(instant(*i.when)) : std::nullopt);
    });
  std::vector<std::string> out;
  for (const Item& i : items) {
    // The limit is applied after sorting, so for a topic the newest items are the ones kept.
    if (static_cast<int>(out.size()) >= limit) break;
    // Shows the time in the feed's zone without converting it; an item whose date is missing or
    // unreadable is still listed, with "?".
    std::string when = i.when ? fmt::format("{:02d} {} {:04d} {:02d}:{:02d}", i.when->d, MONTHS[i.when->mo - 1],
                                            i.when->y, i.when->h, i.when->mi)
                              : "?";
    out.push_back(fmt::format("- {} ({})", i.title, when));
  }
  return out;
}

}  // namespace web
