#pragma once
// Web research and spoken web answers, and documents written into the notes folder.
//
// The scrapers and the page reader are plain HTTP clients (base/http) against hosts held in
// settings: `duckduckgo_base_url`, `bing_base_url`, `google_news_base_url`; the answers and the
// documents ask Gemini, then Groq. Nothing here keeps state but the conversation subject, the
// last web answer (agent::_last_web) and the search cache.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"

namespace web {

struct Hit {
  std::string title, url, snippet;
  bool operator==(const Hit&) const = default;
};
using Hits = std::vector<Hit>;
struct Source {
  std::string title, url;
  bool operator==(const Source&) const = default;
};
using Sources = std::vector<Source>;

// The desktop browser's User-Agent that the assistant's plain web fetches send.
extern const char* const UA;

// ---- small text pieces
// HTML character references decoded as a browser decodes them in text.
std::string unescape(std::string_view s);
// The site name of an address: its host (and port) in lower case without one leading "www.";
// "" when it has none.
std::string _site(std::string_view url);
// The search words percent-encoded for a query string ("/" kept, a space as %20).
std::string quote(std::string_view s);

// ---- pages and search result pages (each throws on a network or HTTP failure)
std::string _page_text(const std::string& url, double timeout = 6, bool cells = false);
// The readable text of a page's HTML (its paragraphs, list items and headings; with `cells`
// also table cells), in time linear in the page's size.
std::string _readable_text(std::string_view html, bool cells = false);
// `decode`: the titles with their character references decoded (false: as the page wrote them).
Hits _ddg_hits(const std::string& query, int limit = 8, const std::string& region = "", bool decode = true);
Hits _bing_hits(const std::string& query, int limit = 8);
// The cleaner of Bing's titles and snippets.
std::string clean(std::string_view x);
bool _hit_fits(const std::string& query, const std::string& title, const std::string& snippet,
               const std::string& url = "");
std::string _bing_order(const std::string& query, bool place_first = true);
// The cached search: (hits, engine label). Never throws for a search engine.
std::pair<Hits, std::string> _web_hits(const std::string& query, int limit = 8);
// The pause between two DuckDuckGo requests (tests replace it; none: a plain sleep).
inline std::function<void(double seconds)> SLEEP_FN;
// Forgets the cache and the DuckDuckGo spacing (tests).
void _reset_hits();
// Headline lines "- title (date)", newest first for a topic; throws when the feed fails.
std::vector<std::string> _news_headlines(const std::string& query, int limit = 8);
// The sort key of one item: seconds since 1970, 0 without a date.
double _headline_key(const std::optional<double>& when);

// ---- the headless search browser's search (the services' face), read into hits
struct LiveResult {
  std::string answer;
  Hits hits;
  std::string engine;
};
// Throws what the service throws.
LiveResult live_search(const std::string& query);

// ---- query building and the tests on utterances
std::string _web_query(const std::string& text);
std::optional<std::string> _web_question(const std::string& text);
std::optional<std::string> _web_followup(const std::string& text);
std::string _subject_from_reply(const std::string& reply);

// ---- the conversation subject
void _remember_subject(const std::string& subject, const std::string& kind = "", const std::string& query = "");
std::string _fresh_subject(const std::optional<std::string>& kind = std::nullopt, double within = 600.0);
std::string _subject_note();
std::string _product_of(const std::string& query);
std::string _clean_answer(const std::string& text);
// Forgets the subject (tests).
void _reset_subject();

// ---- the web answer
struct Notes {
  std::vector<std::string> notes;
  Sources sources;
  std::string engine;
};
Notes _web_notes(const std::string& query, int pages = 3, int per_page = 2500);
// (answer, "gemini" or "groq"); two empty texts when neither answered.
std::pair<std::string, std::string> _answer_llm(const std::string& system, const std::string& prompt);
std::string web_answer(const std::string& question);
// The web answer searching `query` instead of the query made from the question.
std::string _web_answer_q(const std::string& question, const std::string& query);
// Forgets the model clients (tests: a new key or address).
void _reset_clients();

// ---- links, the search tools, web notes
std::optional<std::string> _open_link_command(const std::string& text);
std::string search_web(const std::string& query);
std::string google_search(const std::string& query);
// The DuckDuckGo lookup behind search_web: (title, address) pairs, at most `limit`; the titles
// decoded from HTML already.
inline std::function<std::vector<Source>(const std::string& query, int limit)> WEB_RESULTS_FN;
std::vector<Source> web_results(const std::string& query, int limit = 5);
std::string _web_note(const std::string& question, const std::string& answer, const Sources& sources);

// ---- documents
std::string _write_prompt(const std::string& topic, int words, const std::string& lang,
                          const std::vector<std::string>& notes);
std::string _clean_doc(const std::string& text);
std::string _sources_lines(const Sources& sources);
std::string _notes_dir();
std::string _save_note(const std::string& topic, const std::string& body);
void _open_note(const std::string& path);
std::pair<std::vector<std::string>, Sources> _web_research(const std::string& topic, int want = 3,
                                                           int per_page = 2500);
std::pair<std::string, std::string> _write_llm(const std::string& prompt, int words);
std::string write_document(const std::string& topic, const json& words = 450, const std::string& language = "English");
std::optional<json> _parse_write_request(const std::string& text);

// The local time in a strftime format (tests set NOW_FN through agent::NOW_FN).
std::string local_time(const char* fmt);

}  // namespace web
