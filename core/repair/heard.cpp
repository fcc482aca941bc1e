// The whole heard text: spoken digits joined, known mishearings fixed, a lone number word made a
// digit, every word passed through token repair, then a fixed list of rewrites.
#include <exception>
#include <utility>

#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/repair/repair.h"

namespace repair {

namespace {

constexpr size_t MAX_REPAIR_CHARS = 200;

struct Rewrite {
  re::Pattern pattern;
  std::string repl;
};

const std::vector<Rewrite>& PHRASE_FIXES() {
  static const std::vector<Rewrite> fixes = [] {
    std::vector<Rewrite> f;
    f.push_back({re::Pattern(R"(\bhimaj\s*chal\b|\bhimachil\b|\bhimaachal\b)", re::I), "Himachal"});
    f.push_back({re::Pattern(R"(\bredmi\s+not\b)", re::I), "Redmi Note"});
    f.push_back({re::Pattern(R"(\bprom\s*eks\b|\bpro\s*maks\b|\bpromax\b)", re::I), "Pro Max"});
    return f;
  }();
  return fixes;
}

const std::vector<std::pair<std::string_view, std::string_view>> LONE_NUMBER = {
    {"fyb", "5"},  {"faiv", "5"}, {"fiv", "5"},   {"fyv", "5"},   {"phive", "5"}, {"fayv", "5"}, {"fibe", "5"},
    {"tree", "3"}, {"thri", "3"}, {"tri", "3"},   {"siks", "6"},  {"sicks", "6"}, {"sevan", "7"}, {"saven", "7"},
    {"eit", "8"},  {"nain", "9"}, {"naain", "9"}, {"fore", "4"},  {"wan", "1"},
};

const re::Pattern& HAI_IS_HI_RE() {
  static const re::Pattern p(
      R"(\b((?:message|msg)\s+(?:kar\s+do|kardo|karo|kar|kr)|bhej\s+do|bhejdo|bhejo|bhej|send)\s+(?:ha+i|ha+y+e?|hain)(\W*)$)",
      re::I);
  return p;
}

// Applied in this order after the word loop.
const std::vector<Rewrite>& REWRITES() {
  static const std::vector<Rewrite> rw = [] {
    std::vector<Rewrite> r;
    r.push_back({re::Pattern(R"(\b(?:sarch|serch|surch)\b)", re::I), "search"});
    r.push_back({re::Pattern(R"(\blik\b)", re::I), "likh"});
    r.push_back({re::Pattern(R"(^((?:(?:or|aur|ok|okay|bro|bhai)\s+)*)(?:sarg|tarch|sarch)\b(?=\s+\S))", re::I),
                 R"(\1search)"});
    r.push_back({re::Pattern(R"(\b(ko\s+(?:hi|hii|hello))\s+(?:bhaiji|bheji|bhejji|bhaij|bhed|bher)\s*$)", re::I),
                 R"(\1 bhej)"});
    r.push_back({re::Pattern(R"(\b((?:message|msg)\s+)karha\s+(?:hai|hain)(\W*)$)", re::I), R"(\1kar hi\2)"});
    r.push_back({re::Pattern(R"(\b(?:whats|wats|vats|vatas|vhats|whatsa)\s*(?:app|aap|ap|ep|up)\b)", re::I),
                 "whatsapp"});
    r.push_back({re::Pattern(
                     R"(^(?:and|aur|phir|fir|then)\s+(?=(?:search|open|close|call|message|play|scroll|click|tap|type|likh|kholo|band)\b))",
                     re::I),
                 ""});
    r.push_back({HAI_IS_HI_RE(), R"(\1 hi\2)"});
    r.push_back({re::Pattern(R"(\b(ko)\s+(?:ha+i|ha+y+e?)\s+(bhej\w*|send)\b)", re::I), R"(\1 hi \2)"});
    return r;
  }();
  return rw;
}

std::optional<std::string> lone_number(const std::string& t) {
  std::string letters;
  for (char c : text::lower(t))
    if (c >= 'a' && c <= 'z') letters += c;
  for (const auto& [heard, digit] : LONE_NUMBER)
    if (heard == letters) return text::split(t).size() == 1 ? std::optional<std::string>(digit) : std::nullopt;
  return std::nullopt;
}

}  // namespace

std::string _join_digits(const std::string& text) {
  static const re::Pattern run(R"((?<![\d.])\d(?:\s\d){2,}(?![\d.]))");
  static const re::Pattern space(R"(\s)");
  return run.sub([](const re::Match& m) { return space.sub("", m.group()); }, text);
}

std::string _fix_phrases(const std::string& text) {
  std::string t = text;
  for (const Rewrite& f : PHRASE_FIXES()) t = f.pattern.sub([&](const re::Match&) { return f.repl; }, t);
  return t;
}

std::string _repair_heard(const std::string& text) {
  const std::string stripped = text::strip(text);
  std::string t = _fix_phrases(_join_digits(stripped));
  if (auto digit = lone_number(t)) return *digit;
  if (t.empty() || text::len(t) > MAX_REPAIR_CHARS) return text;

  std::vector<std::string> out;
  for (const std::string& word : text::split(t)) {
    std::string core = text::rstrip(word, ".,!?");
    std::string tail = word.substr(core.size());
    std::optional<std::string> rep;
    try {
      rep = _repair_token(core);
    } catch (const std::exception& e) {
      print::tagged("marammat nahi hui", print::describe(e), 100);
    }
    out.push_back((rep ? *rep : core) + tail);
  }
  std::string result = text::join(out, " ");
  for (const Rewrite& r : REWRITES()) result = r.pattern.sub(r.repl, result);
  return result != stripped ? result : text;
}

}  // namespace repair
