// The conversation subject and the clean-up of a model's spoken answer.
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "base/regex.h"
#include "base/text.h"
#include "core/skills/web/internal.h"
#include "core/skills/web/web.h"

namespace web {

namespace {
// Keeps one conversation subject for the whole process behind a mutex, and reduces queries and
// model answers to plain text. _remember_subject tidies a subject and replaces the record whole;
// _fresh_subject returns it while it is young enough and of the wanted kind, and _subject_note
// builds its prompt text from that. topic_query returns the stored query without looking at its
// age. _product_of and _clean_answer use no shared record.
struct Topic {
  std::string subject, kind, query;
  double at = 0.0;
};
std::mutex topic_mu;
Topic TOPIC;
}  // namespace

void _reset_subject() {
  std::lock_guard<std::mutex> g(topic_mu);
  TOPIC = Topic{};
}

void _remember_subject(const std::string& subject, const std::string& kind, const std::string& query) {
  std::string s = text::strip(text::normalize_spaces(subject), " .,:;-");
  size_t n = text::len(s);
  // A subject refused here leaves the previous one, and its time, in place.
  if (n < 2 || n > 80) return;
  Topic t{s, kind, query, now()};
  std::lock_guard<std::mutex> g(topic_mu);
  TOPIC = std::move(t);
}

std::string _fresh_subject(const std::optional<std::string>& kind, double within) {
  Topic t;
  {
    std::lock_guard<std::mutex> g(topic_mu);
    t = TOPIC;
  }
  // An age equal to the window is already stale: with 600, a subject 599 seconds old is returned
  // and one of 600 is not.
  if (t.subject.empty() || !(now() - t.at < within)) return "";
  if (kind && *kind != t.kind) return "";
  return t.subject;
}

std::string topic_query() {
  std::lock_guard<std::mutex> g(topic_mu);
  return TOPIC.query;
}

std::string _subject_note() {
  std::string s = _fresh_subject();
  if (s.empty()) return "";
  return fmt::format(
      "\n\nCONVERSATION SUBJECT: the user is talking about \"{}\". Words like 'iske', 'uske', 'isko', 'it', 'this', "
      "'that' mean {} -- stay on this subject until the user clearly changes it.",
      s, s);
}

std::string _product_of(const std::string& query) {
  static const std::set<std::string, std::less<>> filler = {
      "price", "prices", "rate", "rates", "today", "india", "latest", "where", "best",
      "buy",   "place",  "deals", "with", "trade", "or",    "online", "in",    "to",
      "kahan", "se",     "cost", "now",  "the",   "a",     "an",     "of",    "for"};
  std::vector<std::string> kept;
  for (std::string& w : text::split(query))
    if (!filler.contains(text::lower(w))) kept.push_back(std::move(w));
  return text::strip(text::join(kept, " "));
}

std::string _clean_answer(const std::string& answer) {
  static const re::Pattern cite("【[^】]*】");
  static const re::Pattern phrase(
      R"(\s*\b(?:in|from|according to)\s+the\s+(?:provided\s+)?(?:notes|sources provided|provided sources|search results|answer box|live search answer box)\b)",
      re::I);
  static const re::Pattern refs(R"(\[\d+(?:[,\s]*\d+)*\])");
  static const re::Pattern link(R"(https?://\S+)");
  // A minus before a digit is a number's sign, not a bullet.
  static const re::Pattern marks(R"(^\s*(?:-(?!\d)|[*•]|#+)\s*)", re::M);
  std::string s = cite.sub("", answer);
  s = phrase.sub("", s);
  s = refs.sub("", s);
  s = link.sub("", s);
  // Pairs go before the line marks are stripped; otherwise marks would take one star of a leading
  // "**" and leave the other behind.
  for (const char* m : {"**", "__", "`"}) s = text::replace(s, m, "");
  s = marks.sub("", s);
  // Must come last: it folds line ends into blanks, and marks needs them to find where lines
  // start.
  return text::normalize_spaces(s);
}

}  // namespace web
