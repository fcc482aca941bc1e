// Documents: the writing request, the research behind it, the model that writes it, and the
// note files that documents and saved web answers become.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "base/env.h"
#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/wall_clock.h"
#include "core/agent/frame.h"
#include "core/language/tables/words.h"
#include "core/brains/brain_gemini.h"
#include "core/brains/brain_groq.h"
#include "base/trace.h"
#include "core/skills/web/internal.h"
#include "core/skills/web/web.h"
#include "platform/dirs.h"
#include "platform/programs.h"
#include "settings/config.h"

namespace web {

namespace fs = std::filesystem;

// The time comes from now() and not straight from the system clock, so a clock pinned for a test
// also fixes the dates in note file names.
std::string local_time(const char* fmt_) {
  return wall_clock::local(fmt_, static_cast<std::time_t>(now()));
}

// ---- the prompt and the clean-up

std::string _write_prompt(const std::string& topic, int words, const std::string& lang,
                          const std::vector<std::string>& notes) {
  // Only the exact names "Hindi" and "Hinglish" are recognised here and anything else gets
  // English, which is why write_document maps input such as " HINDI " to "Hindi" first.
  std::string line = lang == "Hindi"      ? "Write in Hindi, in Devanagari script."
                     : lang == "Hinglish" ? "Write in Hinglish: Hindi words in Roman (English) letters, the way people text in India."
                                          : "Write in clear, simple English.";
  std::string research = notes.empty() ? "(none -- no web results)" : text::join(notes, "\n\n");
  return fmt::format(
      "Write an article of about {} words for the user, to be read in Windows Notepad.\n"
      "Topic: {}\n"
      "{}\n"
      "Use the research notes below for facts, names, numbers and dates, and prefer them over your own memory. Never "
      "invent statistics. If the notes are thin, write from general knowledge but stay accurate.\n"
      "Plain text only -- no markdown symbols (no #, no **, no tables).\n"
      "Layout: first line the title in capital letters; then a short introduction paragraph; then 4 to 6 sections, "
      "each a heading line ending with a colon followed by a paragraph or '- ' bullet points; then a short conclusion. "
      "Do not add a list of sources -- it is added separately.\n"
      "\n"
      "RESEARCH NOTES:\n"
      "{}",
      words, topic, line, research);
}

// Turns leftover markdown into plain text, line by line. Emphasis marks are removed before the
// bullet test, so "**• point**" first becomes "• point" and then "- point". A single star inside a
// line is kept.
std::string _clean_doc(const std::string& text_in) {
  static const re::Pattern heading(R"(^\s{0,3}#{1,6}\s*)");
  static const re::Pattern bullet(R"(^(\s*)[*•]\s+)");
  static const re::Pattern gaps(R"(\n{3,})");
  std::vector<std::string> lines;
  for (std::string line : text::split(text::replace(text_in, "\r\n", "\n"), "\n")) {
    line = heading.sub("", line, 1);
    for (const char* m : {"**", "__", "`"}) line = text::replace(line, m, "");
    line = bullet.sub(R"(\1- )", line);
    // Trimming the right end makes lines of spaces truly empty; otherwise the pattern for three
    // newlines in a row would not see them as one gap.
    lines.push_back(text::rstrip(line));
  }
  return text::strip(gaps.sub("\n\n", text::join(lines, "\n")));
}

// Numbering starts at 1, so entry n here is the page that the research notes label "SOURCE n".
std::string _sources_lines(const Sources& sources) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < sources.size(); ++i)
    lines.push_back(fmt::format("{}. {} - {}", i + 1, sources[i].title, sources[i].url));
  return text::join(lines, "\n");
}

// ---- note files

std::string _notes_dir() {
  std::string set = config::get_str("notes_dir");
  if (!set.empty()) return set;
  return (platform::home_dir() / "VANTORIX Notes").string();
}

// Returns the full path of the written file and throws when the folder or file cannot be made, so
// callers need a catch. The body should use bare "\n" line ends, because each one gets a "\r"
// added here.
std::string _save_note(const std::string& topic, const std::string& body) {
  static const re::Pattern unsafe(R"([^\w\- ])");
  fs::path dir = _notes_dir();
  fs::create_directories(dir);
  // Symbols go first and spaces are collapsed after, since "Solar / Wind" leaves two spaces once
  // the slash is gone. The cut at 60 comes last and keeps long topics from making overlong file
  // names.
  std::string safe = text::cut(text::normalize_spaces(unsafe.sub("", topic)), 60);
  if (safe.empty()) safe = "Note";
  // The name is exact to the minute, so saving the same topic twice within one minute writes to
  // the same path and the later text replaces the earlier.
  fs::path path = dir / fmt::format("{} {}.txt", safe, local_time("%Y-%m-%d %H%M"));
  // Binary mode keeps the stream from translating line ends itself, which on Windows would turn
  // the "\r\n" written below into "\r\r\n".
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path.string());
  f << text::replace(body + "\n", "\n", "\r\n");
  f.close();
  // Buffered text may reach the disk only at close, so a full disk can show up here although the
  // open and the write seemed to work.
  if (!f) throw std::runtime_error("cannot write " + path.string());
  return path.string();
}

void _open_note(const std::string& path) {
  if (!env::get("VANTORIX_TEST").empty()) return;
  try {
    // The configured editor is tried first. If starting it throws, the path is handed to open()
    // instead, and an exception from that second call is passed on to the caller.
    platform::programs()->start({config::get_str("notepad_path", "notepad"), path});
  } catch (const std::exception&) {
    platform::programs()->open(path);
  }
}

// ---- research

std::pair<std::vector<std::string>, Sources> _web_research(const std::string& topic, int want, int per_page) {
  // Returns the notes for the prompt and the sources for the list under the article. With a
  // positive want, the two are either both filled or both empty, and write_document relies on this
  // when it picks its closing line and its reply.
  Hits hits;
  try {
    hits = _ddg_hits(topic, 8);
  } catch (const std::exception& e) {
    say_failed("write", "search failed:", e);
    hits.clear();
  }
  // Fewer than three hits counts as a poor search, so a second one tops up the list. Hits already
  // found stay in front, and if the second search throws they are still used.
  if (hits.size() < 3) {
    try {
      std::set<std::string> seen;
      for (const Hit& h : hits) seen.insert(h.url);
      int added = 0;
      for (const Hit& h : live_search(topic).hits)
        if (!h.url.empty() && !seen.contains(h.url) && added < 8) {
          hits.push_back(h);
          ++added;
        }
    } catch (const std::exception& e) {
      say_failed("write", "live search failed:", e);
    }
  }
  if (hits.empty()) return {};
  // The heading counts as one entry, so the limit of 9 below means at most eight snippets. Hits
  // without a snippet add nothing here but can still be read as pages.
  std::vector<std::string> notes = {"SEARCH SNIPPETS:"};
  for (const Hit& h : hits)
    if (!h.snippet.empty() && notes.size() < 9) notes.push_back(fmt::format("- {}: {}", h.title, h.snippet));
  // Skipped sites are left out only as pages to read; their snippets are already in the notes. At
  // most six candidates go on to be fetched.
  Sources cands;
  for (const Hit& h : hits)
    if (!SKIP_SITES_RE().search(h.url) && cands.size() < 6) cands.push_back({h.title, h.url});
  std::vector<std::string> urls;
  for (const Source& c : cands) urls.push_back(c.url);
  // Pages are kept by address so the loop over the candidates can put them back in search order. A
  // page under 400 characters is taken as having no real article and is dropped.
  std::map<std::string, std::string> got;
  for (auto& [url, txt] : read_pages(urls, 6, 6, false, 9))
    if (txt && text::len(*txt) >= 400) got.emplace(url, *txt);
  Sources sources;
  for (const Source& c : cands) {
    auto it = got.find(c.url);
    if (it == got.end() || static_cast<int>(sources.size()) >= want) continue;
    // The source is added before its note is formatted, so sources.size() is already its number:
    // the first page becomes "SOURCE 1".
    sources.push_back(c);
    notes.push_back(fmt::format("SOURCE {}: {} ({})\n{}", sources.size(), c.title, c.url, text::cut(it->second, per_page)));
  }
  // When no page could be used, the hits whose snippets fed the notes are named as sources
  // instead. Skipped sites may appear here, since their snippets were used.
  if (sources.empty())
    for (const Hit& h : hits)
      if (!h.snippet.empty() && static_cast<int>(sources.size()) < want) sources.push_back({h.title, h.url});
  // Only the heading is left, meaning nothing was found, so the list is emptied and the prompt
  // says there are no web results.
  if (notes.size() <= 1) notes.clear();
  return {notes, sources};
}

// ---- the writer

namespace {
std::mutex writer_mu;
// Built on first use and then shared. It keeps the API key it was built with, so a changed key
// takes effect only after reset_writer().
std::shared_ptr<brain_gemini::Client> WRITER;
}  // namespace

void reset_writer() {
  std::lock_guard<std::mutex> g(writer_mu);
  WRITER.reset();
}

// Returns the text and the name of the model that wrote it, or two empty strings when both failed.
// Gemini is asked first, Groq only after an error or a short answer; no exception derived from
// std::exception leaves this function.
std::pair<std::string, std::string> _write_llm(const std::string& prompt, int words) {
  try {
    std::shared_ptr<brain_gemini::Client> cli;
    {
      std::lock_guard<std::mutex> g(writer_mu);
      if (!WRITER) WRITER = std::make_shared<brain_gemini::Client>(config::attrs().GEMINI_API_KEY.value_or(""), 60000);
      // The pointer is copied under the lock and used outside it. A slow request therefore does
      // not block other callers, and reset_writer() cannot destroy a client that is still in use.
      cli = WRITER;
    }
    std::string txt = text::strip(cli->generate(config::attrs().GEMINI_MODEL, json(prompt)).text.value_or(""));
    // Under 40 words is treated as a refusal or a broken answer and falls through to the next
    // model without a log line.
    if (text::split(txt).size() >= 40) return {txt, "gemini"};
  } catch (const std::exception& e) {
    say_failed("write", "gemini failed:", e, 140);
  }
  try {
    // The token limit grows with the wanted length plus a fixed reserve: 450 words give 990 + 400
    // = 1390, and 1500 words give 3700.
    int limit = std::min(4000, static_cast<int>(2.2 * words) + 400);
    std::string txt = text::strip(
        brain_groq::ask("You are a careful writer. Follow the user's instructions exactly.", {{"user", prompt}}, {}, limit)
            .text);
    if (text::split(txt).size() >= 40) return {txt, "groq"};
  } catch (const std::exception& e) {
    say_failed("write", "groq failed:", e, 140);
  }
  return {"", ""};
}

namespace {

// Accepts whatever JSON the caller passes: integers, fractions (cut down) and strings of digits.
// Anything unusable, and zero itself, becomes 450; the rest is held to 80..1500, so 10 gives 80
// and 5000 gives 1500.
int word_count(const json& words) {
  long n = 0;
  if (words.is_number_integer()) {
    n = words.get<long>();
  } else if (words.is_number()) {
    n = static_cast<long>(words.get<double>());
  } else if (words.is_string()) {
    // The whole string must be a number, because stol alone would read "12abc" as 12.
    static const re::Pattern whole(R"(\s*[+-]?\d+\s*)");
    std::string s = words.get<std::string>();
    if (whole.fullmatch(s)) n = std::stol(text::strip(s));
  }
  if (n == 0) n = 450;
  return static_cast<int>(std::clamp(n, 80L, 1500L));
}

}  // namespace

std::string write_document(const std::string& topic_in, const json& words, const std::string& language) {
  std::string topic = text::strip(text::normalize_spaces(topic_in), " .");
  if (text::len(topic) < 2) return "Which topic should I write about, sir?";
  int n_words = word_count(words);
  std::string l = text::lower(text::strip(language));
  std::string lang = l == "hindi" ? "Hindi" : l == "hinglish" ? "Hinglish" : "English";
  auto [notes, sources] = _web_research(topic);
  auto [txt, who] = _write_llm(_write_prompt(topic, n_words, lang, notes), n_words);
  if (txt.empty()) return "I could not write it right now -- the AI service did not answer. Please try again in a minute, sir.";
  std::string body = _clean_doc(txt);
  // The ending is added after _clean_doc, which would otherwise shrink its blank lines to one.
  body += sources.empty() ? "\n\n\n(Written without web sources -- the online search did not answer.)"
                          : "\n\n\nSOURCES\n" + _sources_lines(sources);
  std::string path;
  try {
    path = _save_note(topic, body);
  } catch (const std::exception& e) {
    print::tagged("write", "save failed: " + text::cut(print::describe(e), 140), 0);
    return "I wrote it, but could not save the file, sir.";
  }
  _open_note(path);
  // This counts the model's raw text, so a separate "##" or "*" counts as a word too.
  size_t n = text::split(txt).size();
  // A topic typed with any capital is shown as given, so "iPhone 15" survives; "global warming"
  // becomes "Global Warming". The file name and the remembered subject use the topic as typed.
  bool capital = std::ranges::any_of(text::to_u32(topic), [](char32_t c) { return text::isupper(c); });
  std::string shown = capital ? topic : text::title(topic);
  trace::t(fmt::format("### WRITE: {} {} words ({}, {}) sources={} -> {}", text::repr(shown), n, lang, who,
                       sources.size(), path));
  agent::_current.set("tool_ran", true);
  _remember_subject(topic, "write");
  if (!notes.empty())
    return fmt::format("Done, sir. I wrote about {} words on {} in Notepad, from {} web sources.", n, shown,
                       sources.size());
  return fmt::format(
      "Done, sir. I wrote about {} words on {} in Notepad, from my own knowledge -- the web search did not answer.", n,
      shown);
}

// ---- the writing request

std::optional<json> _parse_write_request(const std::string& text_in) {
  // Decides whether a sentence asks for a written document, and gives its topic, length and
  // language. The topic is found by erasing everything else: "notepad pe cricket ke bare me likho"
  // loses the notepad phrase, the verb and the filler words until "cricket" is left. No value
  // means the sentence is some other kind of request.
  static const std::string VERB =
      R"((?:likh\s*(?:do|de|dena|dijiye|ke|kar)?|likho|likhna|likhiye|likhke|likke|likhkar|lik|write(?:\s+down)?|type\s*kar(?:\s*do)?))";
  static const re::Pattern verb_re(R"(\b)" + VERB + R"(\b)", re::I);
  static const re::Pattern notepad_re(R"(\bnote\s?pad\b)", re::I);
  static const re::Pattern topic_word_re(R"(\b(?:topic|topik|tapik|toppic|nibandh|essay|lekh|article)\b)", re::I);
  static const re::Pattern give_re(
      R"(\b(?:de|dedo|de\s*do|do|dena|chahiye|chahie|chaiye|chahiyee|bana\w*|search|give|need|want|nikal\w*)\b)", re::I);
  static const re::Pattern mark_re(
      R"(\b(?:pe|par|pr|per|for|k(?:e)?\s+(?:bare|baare|upar|uppar|uper|oopar)|about|on|regarding|essay|article|lekh|nibandh|report|paragraph|blog|summary)\b)",
      re::I);
  static const re::Pattern ref_re(
      R"(\b(?:iske|uske|iska|uska|iski|uski|isko|usko|ise|use|isi|usi|ispe|uspe|is\s+pe|us\s+pe|is\s+par|us\s+par|it|this|that|ye|yeh|wo|woh|vo)\b)",
      re::I);
  static const re::Pattern length_re(R"(\b(\d{2,4})\s*(words?|shabd|shabdon|lines?)\b)");
  static const re::Pattern short_re(R"(\b(?:short|chhota|chota|chhoti|choti|brief)\b)");
  static const re::Pattern long_re(R"(\b(?:long|lamba|lambi|detailed|detail|vistar)\b)");
  // The positions matter: entry 0 runs before the topic marker test, entry 1 before the reference
  // words are erased, and the rest in order after that. Insert new patterns from index 2 on.
  static const std::vector<re::Pattern> removals = [] {
    std::vector<re::Pattern> r;
    for (const char* p : {
             R"(\b(?:(?:in|on|inside|into)\s+)?(?:the\s+)?note?\s?pai?d\b(?:\s+(?:mein|main|mai|me|par|pe|pr|per|ko)\b)?(?:\s+(?:open\s+kar(?:ke)?|khol(?:ke|kar)?))?)",
             R"(\b(?:topic|topik|tapik|toppic|chahiye|chahie|chaiye|chahiyee|for|search|give|need|want|me|tu|tujhe|tujhko|mereko|merko|mere|ko|n|nai|nahi|sara|saara|pura|poora|are|arre|acha|achha|achchha|ache|accha|aisa|dedo|de\s+do|na|upar|uppar|uper|oopar|bare|baare|mein|me)\b)",
             R"(\b(?:vantorix|ostrel|please|plz|bhai|bro|yaar|zara|jara|ek|aik|sa|si|a|an|the|mujhe|muje|for\s+me|mere\s+liye|ok|okay|open|aisa|aise|karna|topic|nikal\s*ke|nikaal\s*ke|nikalke|nikal|nikaal|nikalo|dedo|de\s+do)\b)",
             R"(\b(?:essay|article|lekh|nibandh|paragraph|para|notes?|report|summary|blog|post)\b)",
             R"(\b(?:(?:in|me|mein|main)\s+)?(?:english|hindi|hinglish)(?:\s+(?:me|mein|main))?\b)",
             R"(\b\d{2,4}\s*(?:words?|shabd|shabdon|lines?)\b)",
             R"(\b(?:short|chhota|chota|chhoti|choti|brief|long|lamba|lambi|detailed|detail|vistar)\b)",
             R"(\b(?:k(?:e)?\s+(?:bare|baare|upar|uppar|uper|oopar)(?:\s+(?:me|mein|main))?|about|on|regarding|par|pe|pr|per|topic|vishay)\b)",
             R"(\b(?:online|search|research|kar\s*ke|karke|kar\s*do|karo|kar|do|de|dena)\b)"})
      r.emplace_back(p, re::I);
    return r;
  }();
  // The kept signs let topics such as "C++", "C#" or "R&D" survive.
  static const re::Pattern odd(R"([^\w\s+#.&'-])");
  // These are trimmed only at the two ends of the topic, because inside it they can belong to the
  // name, as "and" does in "war and peace".
  static const std::set<std::string, std::less<>> edge = {"ka", "mein", "and", "aur", "de",   "ke", "k",  "dekho", "se",
                                                          "par", "ki", "o",   "ah",  "main", "pe", "me", "ko",    "dekh"};

  std::string t = text::strip(text_in);
  if (t.empty()) return std::nullopt;
  bool topic_word = topic_word_re.search(t).has_value();
  bool pad = notepad_re.search(t) || agent::NOTEPADISH_RE().search(t);
  bool verb = verb_re.search(t).has_value();
  // A notepad mention needs a writing verb. A word such as "essay" or "topic" is also enough with
  // a giving verb, as in "cricket pe essay do".
  if (!((pad && verb) || (topic_word && (verb || give_re.search(t))))) return std::nullopt;
  std::string low = text::lower(t);
  std::string lang = re::search(R"(\bhinglish\b)", low)                 ? "Hinglish"
                     : re::search(R"(\bhindi\b|हिंदी|हिन्दी)", low) ? "Hindi"
                                                                         : "English";
  int words = 450;
  // An explicit length beats "short" or "long". Lines count as 12 words each, so "20 lines" gives
  // 240, and the clamp holds large requests to 1500.
  if (auto m = length_re.search(low)) {
    int n = std::stoi(m->group(1));
    if (text::startswith(m->group(2), "line")) n *= 12;
    words = std::clamp(n, 80, 1500);
  } else if (short_re.search(low)) {
    words = 200;
  } else if (long_re.search(low)) {
    words = 900;
  }
  std::string s = " " + t + " ";
  // The notepad phrase must go before the marker test. In "notepad pe cricket likho" the "pe"
  // belongs to the notepad and must not pass as "about"; with it gone no marker is left, and the
  // sentence is not taken as a document request.
  s = removals[0].sub(" ", s);
  if (!mark_re.search(s) && !topic_word) return std::nullopt;
  s = verb_re.sub(" ", s);
  // Noted before the reference words are erased below, because "it" or "iske" later allows the
  // remembered subject to fill in for a missing topic.
  bool ref = ref_re.search(s).has_value();
  s = removals[1].sub(" ", s);
  s = ref_re.sub(" ", s);
  for (size_t i = 2; i < removals.size(); ++i) s = removals[i].sub(" ", s);
  s = text::strip(text::normalize_spaces(odd.sub(" ", s)), " .-'");
  std::vector<std::string> w = text::split(s);
  size_t a = 0, b = w.size();
  while (a < b && edge.contains(text::lower(w[a]))) ++a;
  while (b > a && edge.contains(text::lower(w[b - 1]))) --b;
  std::string topic = text::join(std::vector<std::string>(w.begin() + a, w.begin() + b), " ");
  // "write an essay on it" leaves nothing, so the recent subject is used. If there is none, a
  // sentence with a topic word still returns an empty topic, which write_document answers by
  // asking for one; a bare notepad request returns no value.
  if (text::len(topic) < 2) {
    topic = (topic_word || ref || notepad_re.search(t)) ? _fresh_subject() : "";
    if (topic.empty()) {
      if (!topic_word) return std::nullopt;
      return json{{"topic", ""}, {"words", words}, {"lang", lang}};
    }
  }
  return json{{"topic", topic}, {"words", words}, {"lang", lang}};
}

}  // namespace web
