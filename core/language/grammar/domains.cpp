// Web addresses said aloud, and the user's own sites they stand for.
#include "settings/config.h"
#include "base/pyprint.h"
#include "base/similarity.h"
#include "base/text.h"
#include "core/language/grammar/grammar.h"

namespace agent {

namespace {


// Command, wake and chatter words that may stand before a spoken address and are no part of it
// ("open example dot com" is example.com).
constexpr std::string_view kLeadWords[] = {
    "abe",    "accha",   "acha",     "achcha",   "are",      "arre",    "bhai",    "bhaiya",
    "bro",    "browse",  "by",       "chal",     "chalo",    "chalu",   "dikhao",  "go",
    "goto",   "hey",     "ja",       "jaa",      "jaake",    "jake",    "jao",     "ke",
    "khol",   "kholo",   "launch",   "ok",       "okay",     "on",      "opan",    "open",
    "ostrel", "oye",     "please",   "plz",      "search",   "show",    "site",    "start",
    "sun",    "suno",    "the",      "to",       "vanto",    "vantoran", "vantorax", "vantorex",
    "vantorix", "visit", "website",  "yaar",     "yar",      "zara"};
static_assert(std::ranges::is_sorted(kLeadWords));
const WordSet kLead{kLeadWords};

std::string stem_of(const std::string& s) { return s.substr(0, s.find('.')); }

}  // namespace

std::optional<std::string> _spoken_domain(std::string_view text) {
  static const re::Pattern www(R"(\b(?:www|w\s*w\s*w|ww|triple\s*w)\b[\s.]*)");
  static const re::Pattern dot(R"(\s*\bdot\b\s*)");
  static const re::Pattern period(R"(\s*\.\s*)");
  static const re::Pattern domain(R"(([a-z0-9][a-z0-9 '\-]{2,60}?)\.()" + std::string(TLD_RE) +
                                  R"()\b)");
  static const re::Pattern not_name(R"([^a-z0-9-])");

  // The address needs a dot, said or written: without one no step below can make one.
  if (!re::may_hold(text, {".", "dot"})) return std::nullopt;
  std::string t = _padded(text::lower(text::strip(text)));
  t = www.sub(" ", t);
  t = dot.sub(".", t);
  t = period.sub(".", t);
  auto m = domain.search(t);
  if (!m) return std::nullopt;
  std::vector<std::string> words = text::split(m->group(1));
  while (words.size() > 1 && kLead.contains(words.front())) words.erase(words.begin());
  std::string name = not_name.sub("", text::join(words, " "));
  if (text::len(name) < 3) return std::nullopt;
  return name + "." + m->group(2);
}

std::optional<std::string> _known_site(std::string_view domain, const nlohmann::ordered_json& sites) {
  if (!sites.is_array() || domain.empty()) return std::nullopt;
  std::string stem = stem_of(std::string(domain));
  std::optional<std::string> best;
  double best_score = 0.0;
  for (const auto& e : sites) {
    std::string entry = text::lower(text::strip(pyprint::str(e)));
    double r = similarity::ratio(stem, stem_of(entry));
    // Strictly greater: among equal ratios the entry listed first stays.
    if (r > best_score) {
      best_score = r;
      best = entry;
    }
  }
  if (best && best_score >= 0.78) return best;
  return std::nullopt;
}

std::optional<std::string> _known_site(std::string_view domain) {
  return _known_site(domain, config::get("sites"));
}

}  // namespace agent
