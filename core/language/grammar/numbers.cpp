// Numbers said in answer to a numbered list, and which list was offered last.
#include <algorithm>

#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/language/grammar/grammar.h"

namespace agent {

namespace {

constexpr std::string_view kStems1[] = {"pehl", "pahl", "phel", "first", "one"};
constexpr std::string_view kStems2[] = {"dusr", "doosr", "dusar", "second", "two"};
constexpr std::string_view kStems3[] = {"teesr", "tisr", "tesr", "teen", "third", "three"};
constexpr std::string_view kStems4[] = {"chauth", "choth", "chowth", "chaar", "char", "fourth", "four"};
constexpr std::string_view kStems5[] = {"paanchv", "panchv", "paanch", "panch", "panj", "fifth", "five"};
constexpr std::string_view kStems6[] = {"chhath", "chhat", "chhe", "chhah", "sixth", "six"};
constexpr std::string_view kStems7[] = {"saatv", "satv", "saat", "seventh", "seven"};
constexpr std::string_view kStems8[] = {"aathv", "athv", "aath", "eighth", "eight"};
constexpr std::string_view kStems9[] = {"nauv", "nav", "nau", "ninth", "nine"};
constexpr std::string_view kStems10[] = {"dasv", "dash", "das", "tenth", "ten"};

constexpr NumStems kNumWords[] = {{1, kStems1}, {2, kStems2}, {3, kStems3}, {4, kStems4},
                                  {5, kStems5}, {6, kStems6}, {7, kStems7}, {8, kStems8},
                                  {9, kStems9}, {10, kStems10}};

constexpr BareNum kBareNum[] = {
    {"ek", 1},     {"one", 1},    {"van", 1},   {"wan", 1},    {"do", 2},     {"two", 2},
    {"tu", 2},     {"too", 2},    {"teen", 3},  {"tin", 3},    {"three", 3},  {"tree", 3},
    {"tri", 3},    {"char", 4},   {"chaar", 4}, {"four", 4},   {"for", 4},    {"fore", 4},
    {"paanch", 5}, {"panch", 5},  {"five", 5},  {"fife", 5},   {"faiv", 5},   {"chhe", 6},
    {"che", 6},    {"six", 6},    {"saat", 7},  {"sat", 7},    {"seven", 7},  {"aath", 8},
    {"ath", 8},    {"eight", 8},  {"ate", 8},   {"nau", 9},    {"nine", 9},   {"das", 10},
    {"ten", 10}};
static_assert(std::size(kBareNum) == 37);

// The value of a decimal digit of any script: Unicode keeps each script's digits as one
// ascending run from zero, so the position inside the run is the value.
int digit_value(const std::u32string& s, size_t i) {
  char32_t c = s[i];
  int back = 0;
  while (back < 10 && c > static_cast<char32_t>(back) &&
         text::isdecimal(static_cast<char32_t>(c - back - 1)))
    ++back;
  return back % 10;
}

// Every stem as one alternation in table order: the leftmost stem in the utterance wins and,
// at one position, the table order decides.
const re::Pattern& stems_re() {
  static const re::Pattern p([] {
    std::string alt;
    for (const NumStems& n : kNumWords)
      for (std::string_view s : n.stems) {
        if (!alt.empty()) alt += '|';
        alt += s;
      }
    return R"(\b(?:)" + alt + ")";
  }());
  return p;
}

int number_of_stem(std::string_view stem) {
  for (const NumStems& n : kNumWords)
    for (std::string_view s : n.stems)
      if (s == stem) return n.number;
  return 0;
}

}  // namespace

const std::span<const NumStems> NUM_WORDS{kNumWords};
const std::span<const BareNum> BARE_NUM{kBareNum};

std::optional<int> _bare_num(std::string_view word) {
  for (const BareNum& b : kBareNum)
    if (b.word == word) return b.number;
  return std::nullopt;
}

std::optional<int> _pick_number(std::string_view low) {
  static const re::Pattern digits(R"(\b(\d{1,2})(?:st|nd|rd|th)?\b)");
  static const re::Pattern label(R"(\b(?:number|option|no\.?|numbr)\s+(\w+))");

  // The first digit group decides alone ("25 me se 3" is no answer).
  if (auto m = digits.search(low)) {
    std::u32string d = text::to_u32(m->group(1));
    int value = 0;
    for (size_t i = 0; i < d.size(); ++i) value = value * 10 + digit_value(d, i);
    if (value >= 1 && value <= 20) return value;
    return std::nullopt;
  }
  if (auto m = label.search(low)) {
    if (auto n = _bare_num(m->group(1))) return n;
  }
  // The number word said first wins: "second one" is 2, "teesra ya pehla" is 3.
  if (auto m = stems_re().search(low)) return number_of_stem(m->group(0));
  return std::nullopt;
}

std::optional<std::string> _latest_question() {
  double now = now_seconds();
  std::vector<std::pair<double, std::string>> open;
  auto consider = [&](bool is_open, double at, std::string kind) {
    if (is_open && now - at < LIST_LIFE) open.emplace_back(at, std::move(kind));
  };
  // Read in place: only whether each list is there, and when it was offered.
  std::optional<double> offered = choices()->offered_at();
  consider(offered.has_value(), offered.value_or(0.0), "choices");
  consider(_pending_recipe.get_bool("options"), _pending_recipe.get_num("at"), "recipe");
  consider(_pending_contact.get_bool("options"), _pending_contact.get_num("at"), "contact");
  consider(_last_yt.get_bool("vids"), _last_yt.get_num("at"), "yt");
  if (open.empty()) return std::nullopt;
  // Latest offer wins; on an exact tie the kind that sorts last.
  return std::max_element(open.begin(), open.end())->second;
}

}  // namespace agent
