// The spoken web answer: search notes gathered from the news feed, the search browser, the
// scraped results and the best pages, answered by Gemini (Groq behind it).
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/reply_lang.h"
#include "core/agent/services_face.h"
#include "core/language/tables/words.h"
#include "core/brains/brain_gemini.h"
#include "core/brains/brain_groq.h"
#include "base/trace.h"
#include "core/skills/web/internal.h"
#include "core/skills/web/web.h"
#include "settings/config.h"

namespace web {

const re::Pattern& SKIP_SITES_RE() {
  static const re::Pattern p(
      R"((?:youtube\.com|youtu\.be|facebook\.com|instagram\.com|twitter\.com|//x\.com|linkedin\.com|pinterest\.|tiktok\.com|reddit\.com|quora\.com))",
      re::I);
  return p;
}

std::vector<std::pair<std::string, std::optional<std::string>>> read_pages(const std::vector<std::string>& urls,
                                                                           int workers, double timeout, bool cells,
                                                                           double wait) {
  // Workers own their share of the state, so a read that outlives the wait ends harmlessly.
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::string> jobs;
    std::vector<std::pair<std::string, std::optional<std::string>>> done;
  };
  auto sh = std::make_shared<Shared>();
  for (const auto& u : urls) sh->jobs.push_back(u);
  int n = std::min<int>(workers, static_cast<int>(urls.size()));
  for (int i = 0; i < n; ++i)
    std::thread([sh, timeout, cells] {
      for (;;) {
        std::string url;
        {
          std::lock_guard<std::mutex> g(sh->mu);
          if (sh->jobs.empty()) return;
          url = sh->jobs.front();
          sh->jobs.pop_front();
        }
        std::optional<std::string> got;
        try {
          got = _page_text(url, timeout, cells);
        } catch (const std::exception&) {
          // an unreadable page is simply left out
        }
        std::lock_guard<std::mutex> g(sh->mu);
        sh->done.emplace_back(url, std::move(got));
        sh->cv.notify_all();
      }
    }).detach();
  std::unique_lock<std::mutex> lk(sh->mu);
  sh->cv.wait_for(lk, std::chrono::duration<double>(wait), [&] { return sh->done.size() == urls.size(); });
  sh->jobs.clear();  // the fetches not started by now never start
  return sh->done;
}

LiveResult live_search(const std::string& query) {
  json j = seams::services->search(query);
  LiveResult out;
  if (!j.is_object()) return out;
  auto text_at = [](const json& v, const char* key) {
    auto it = v.find(key);
    return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  out.answer = text_at(j, "answer");
  out.engine = text_at(j, "engine");
  if (auto it = j.find("hits"); it != j.end() && it->is_array())
    for (const json& h : *it)
      if (h.is_array() && h.size() >= 3 && h[0].is_string() && h[1].is_string() && h[2].is_string())
        out.hits.push_back({h[0].get<std::string>(), h[1].get<std::string>(), h[2].get<std::string>()});
  return out;
}

Notes _web_notes(const std::string& query, int pages, int per_page) {
  static const re::Pattern news_re(R"(\b(?:news|headlines?)\b)", re::I);
  static const re::Pattern figure_re(
      R"(\b(?:weather|temperature|rain|forecast|dollar|rupee|euro|usd|inr|score|ipl|who|prime|minister|president|ceo|capital)\b)",
      re::I);
  static const re::Pattern price_re(R"(\b(?:price|rate|cost|prices)\b)", re::I);
  static const re::Pattern digit(R"(\d)");
  double t0 = now();

  if (news_re.search(query)) {
    std::vector<std::string> heads;
    try {
      heads = _news_headlines(query);
    } catch (const std::exception& e) {
      say_failed("web", "google news failed:", e);
    }
    if (!heads.empty()) {
      Notes n;
      n.notes.push_back("NEWS HEADLINES (Google News India, newest first):");
      n.notes.insert(n.notes.end(), heads.begin(), heads.end());
      n.sources.push_back({"Google News", base_url("google_news_base_url", "https://news.google.com") + "/"});
      n.engine = "googlenews";
      return n;
    }
  }

  LiveResult live;
  try {
    live = live_search(query);
  } catch (const std::exception& e) {
    say_failed("web", "live search failed:", e);
    live = {};
  }
  std::string box = text::strip(live.answer);
  Hits hits;
  std::string engine;
  if (!live.hits.empty()) {
    hits = live.hits;
    engine = "live-" + live.engine;
  } else {
    std::tie(hits, engine) = _web_hits(query);
  }

  Notes out;
  out.engine = engine;
  if (!box.empty())
    out.notes.push_back("LIVE SEARCH ANSWER BOX (the search engine's own up-to-date answer):\n" + box);
  out.notes.push_back("SEARCH RESULTS:");
  for (const Hit& h : hits)
    if (!h.snippet.empty()) out.notes.push_back(fmt::format("- {} ({}): {}", h.title, _site(h.url), h.snippet));
  Sources cands;
  for (const Hit& h : hits)
    if (!SKIP_SITES_RE().search(h.url) && cands.size() < 4) cands.push_back({h.title, h.url});
  auto snippet_sources = [&] {
    Sources s;
    for (const Hit& h : hits)
      if (!h.snippet.empty() && static_cast<int>(s.size()) < pages) s.push_back({h.title, h.url});
    return s;
  };

  if (!box.empty() && digit.search(box) && figure_re.search(query)) {
    out.sources = snippet_sources();
    return out;
  }

  std::map<std::string, std::string> got;
  std::vector<std::string> urls;
  for (const Source& c : cands) urls.push_back(c.url);
  for (auto& [url, txt] : read_pages(urls, 4, 4, true, 4))
    if (txt && text::len(*txt) >= 300) got.emplace(url, *txt);

  if (!live.hits.empty() && (price_re.search(query) || got.empty())) {
    int tried = 0;
    try {
      for (const Source& c : cands) {
        if (got.contains(c.url)) continue;
        if (tried >= 2 || static_cast<int>(got.size()) >= pages || now() - t0 > 8) break;
        ++tried;
        std::string txt = seams::services->read_page(c.url);
        if (text::len(txt) >= 300) got.emplace(c.url, txt);
      }
    } catch (const std::exception& e) {
      say_failed("web", "live page read failed:", e);
    }
  }

  for (const Source& c : cands) {
    auto it = got.find(c.url);
    if (it == got.end() || static_cast<int>(out.sources.size()) >= pages) continue;
    out.sources.push_back(c);
    out.notes.push_back(fmt::format("PAGE {}: {} ({})\n{}", out.sources.size(), c.title, _site(c.url),
                                    text::cut(it->second, per_page)));
  }
  if (out.sources.empty()) out.sources = snippet_sources();
  if (out.notes.size() <= 1) out.notes.clear();
  return out;
}

// ---- the model call

namespace {

std::mutex llm_mu;
std::shared_ptr<brain_gemini::Client> WEB_LLM;

thread_local std::string FORCE;  // the forced query of the call running on this thread

}  // namespace

std::shared_ptr<brain_gemini::Client> web_client() {
  std::lock_guard<std::mutex> g(llm_mu);
  if (!WEB_LLM) WEB_LLM = std::make_shared<brain_gemini::Client>(config::attrs().GEMINI_API_KEY.value_or(""), 15000);
  return WEB_LLM;
}

std::pair<std::string, std::string> _answer_llm(const std::string& system, const std::string& prompt) {
  try {
    brain_gemini::Config cfg;
    cfg.system = system;
    auto r = web_client()->generate(config::attrs().GEMINI_MODEL, json(prompt), cfg);
    std::string txt = text::strip(r.text.value_or(""));
    if (!txt.empty()) return {txt, "gemini"};
  } catch (const std::exception& e) {
    say_failed("web", "gemini failed:", e, 140);
  }
  try {
    brains::Answer a = brain_groq::ask(system, {{"user", prompt}}, {}, 1500);
    std::string txt = text::strip(a.text);
    if (!txt.empty()) return {txt, "groq"};
  } catch (const std::exception& e) {
    say_failed("web", "groq failed:", e, 140);
  }
  return {"", ""};
}

// ---- the tool

namespace {

constexpr const char* SYSTEM =
    "You answer a spoken question using ONLY the web search notes given. Today is %s. The user is in India: prefer "
    "Indian prices in rupees and Indian places unless they said otherwise. Give the actual figures with units and the "
    "date they are for, from the most recent and most specific source; if sites give different figures, use the "
    "highest-ranked page (PAGE 1 first) that is for today and name it. A LIVE SEARCH ANSWER BOX, when given, is the "
    "search engine's own live answer (weather, currency, scores, who-is facts) -- prefer it. For news, say the two or "
    "three top headlines themselves, briefly. Speak as if you looked it up yourself -- never mention 'notes', 'answer "
    "box', 'search results' or 'the sources provided'. If the notes do not contain the answer, say plainly that you "
    "could not find it -- never guess and never use your own memory for prices, rates, news, weather or scores. "
    "ALWAYS reply in English, even when the question is in Hindi or Hinglish: at most three short spoken sentences "
    "(under 60 words), no markdown, no links, no lists; mention the source site by name once. You are %s, the user's "
    "assistant.";

std::string fill2(std::string tmpl, const std::string& a, const std::string& b) {
  size_t i = tmpl.find("%s");
  tmpl.replace(i, 2, a);
  i = tmpl.find("%s", i + a.size());
  tmpl.replace(i, 2, b);
  return tmpl;
}

}  // namespace

std::string web_answer(const std::string& question) {
  static const re::Pattern digits(R"(\d+)");
  std::string q = text::normalize_spaces(question);
  if (text::len(q) < 2) return "What should I look up, sir?";
  std::string said = agent::_current.get_str("text");
  std::vector<std::string> said_digits = digits.findall(said);
  if (!said_digits.empty() && FORCE.empty()) {
    for (const std::string& d : digits.findall(q))
      if (std::ranges::find(said_digits, d) == said_digits.end()) {
        q = said;
        break;
      }
  }
  std::string query = FORCE;
  if (query.empty()) query = _web_query(q);
  if (query.empty()) query = q;
  if (query == "__CITY__") return "Which city's weather, sir?";

  double start = now();
  Notes found = _web_notes(query);
  agent::_current.set("tool_ran", true);
  if (found.notes.empty())
    return "I could not get anything from the internet search just now, sir. Please try again in a minute.";

  std::string system = fill2(SYSTEM, local_time("%A, %d %B %Y"), config::attrs().ASSISTANT_NAME);
  std::string asked = agent::NOTEPADISH_RE().sub(" ", q);
  asked = text::normalize_spaces(agent::WEB_WRITE_RE().sub(" ", asked));
  if (asked.empty()) asked = q;
  std::string lang = agent::_reply_lang();
  if (lang == "hindi")
    system += " The user asked you to speak Hindi: reply in simple spoken Hindi in Devanagari script.";
  else if (lang == "hinglish")
    system += " The user asked for Hinglish: reply in natural Hinglish written in Roman letters.";
  std::string prompt =
      "Question: " + asked + "\n(Searched for: " + query + ")\n\n" + text::join(found.notes, "\n\n");
  auto [txt, who] = _answer_llm(system, prompt);
  std::string ans = _clean_answer(txt);

  json sources = json::array();
  std::vector<std::string> sites;
  for (const Source& s : found.sources) {
    sources.push_back(json::array({s.title, s.url}));
    sites.push_back(_site(s.url));
  }
  agent::_last_web.update(json{{"query", query}, {"sources", sources}, {"at", now()}});
  std::string product = _product_of(query);
  _remember_subject(product.empty() ? query : product, "web", query);
  trace::t(fmt::format("### WEB ({:.1f}s, {}, {}): {} -> {} sources [{}] -> {}", now() - start,
                       found.engine.empty() ? "-" : found.engine, who.empty() ? "-" : who, text::repr(query),
                       found.sources.size(), text::join(sites, ", "), text::repr(text::cut(ans, 160))));
  if (!ans.empty()) return ans;
  return fmt::format("I found results for {}, but could not read them out just now, sir.", query);
}

std::string _web_answer_q(const std::string& question, const std::string& query) {
  struct Clear {
    ~Clear() { FORCE.clear(); }
  } clear;
  FORCE = query;
  return web_answer(question);
}

void _reset_clients() {
  {
    std::lock_guard<std::mutex> g(llm_mu);
    WEB_LLM.reset();
  }
  reset_writer();
}

}  // namespace web
