// One heard word at a time: clipped app names snapped, glued command words and glued "ko",
// "kar" and greetings split apart.
#include <algorithm>
#include <mutex>

#include "base/regex.h"
#include "base/similarity.h"
#include "base/text.h"
#include "core/agent/neighbours.h"
#include "core/language/tables/vocab.h"
#include "core/language/tables/words.h"
#include "core/repair/repair.h"

namespace repair {

namespace {

constexpr std::string_view GLUE_START[] = {"ok",   "okay", "open", "close", "message", "search",
                                           "call", "play", "send", "hey",   "hello",   "bro"};
constexpr std::string_view KO_HI_WORDS[] = {"kohai", "kohii", "kohay"};
constexpr double SNAP_CUTOFF = 0.86;

// ASCII ranges on purpose: an accented capital must not start a part of its own.
const re::Pattern& CAMEL_RE() {
  static const re::Pattern p("[A-Z][a-z]+|[a-z]+|[A-Z]+(?![a-z])|\\d+");
  return p;
}

bool one_of(std::string_view w, std::span<const std::string_view> list) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

// The first n code points of the word as heard.
std::string head_of(const std::string& core, size_t n) { return text::slice(core, 0, static_cast<long>(n)); }

}  // namespace

const std::vector<std::string>& _snap_apps() {
  static std::once_flag once;
  static std::vector<std::string> apps;
  std::call_once(once, [] {
    for (const auto& e : agent::APP_PACKAGES) {
      std::string k(e.key);
      if (text::len(k) >= 6 && text::isalpha(k)) apps.push_back(k);
    }
    std::sort(apps.begin(), apps.end());  // UTF-8 byte order is code-point order
  });
  return apps;
}

std::optional<std::string> _snap_app(const std::string& low) {
  if (text::len(low) < 6) return std::nullopt;
  const std::string* best = nullptr;
  double best_ratio = 0.0;
  similarity::SequenceMatcher m;
  m.set_seq2(low);
  for (const std::string& cand : _snap_apps()) {
    m.set_seq1(cand);
    // The quick ratios are upper bounds of the ratio: a candidate under the cut-off by them
    // cannot qualify, so the full match is skipped.
    if (m.real_quick_ratio() < SNAP_CUTOFF || m.quick_ratio() < SNAP_CUTOFF) continue;
    double r = m.ratio();
    // Ties go to the candidate that sorts last: the list is ascending, so >= keeps the later one.
    if (r >= SNAP_CUTOFF && r >= best_ratio) {
      best_ratio = r;
      best = &cand;
    }
  }
  if (!best || *best == low) return std::nullopt;
  if (text::to_u32(*best)[0] != text::to_u32(low)[0]) return std::nullopt;
  return *best;
}

bool _token_exact(const std::string& low) {
  if (agent::COMMON_WORDS.contains(low) || agent::KNOWN_WORDS.contains(low) || agent::NOT_A_NAME.contains(low) ||
      agent::APP_PACKAGES.contains(low) || agent::WEBSITES.contains(low) || _app_words().count(low))
    return true;
  try {
    return _contact_words().count(low) > 0 || _book_words().count(low) > 0;
  } catch (const std::exception&) {
    return false;
  }
}

bool _name_token(std::string_view low) {
  if (text::len(low) < 3) return false;
  try {
    std::string w(low);
    return _contact_words().count(w) > 0 || _book_words().count(w) > 0;
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<std::string> _repair_token(const std::string& core) {
  static const re::Pattern ko_greeting("(.{2,}?)ko(hai|hay|hi+|hello)");
  static const re::Pattern kar_hi("[kg]arh(?:a+i+|a+y+u*|a+e+|i+|e+y*)");
  static const re::Pattern name_ko("(.{3,})ko");

  if (!text::isalpha(core) || text::len(core) < 5) return std::nullopt;
  std::string low = text::lower(core);
  if (_token_exact(low)) return std::nullopt;

  if (auto app = _snap_app(low)) return app;

  std::vector<std::string> parts = CAMEL_RE().findall(core);
  if (parts.size() >= 2 && one_of(text::lower(parts[0]), GLUE_START) &&
      std::all_of(parts.begin(), parts.end(), [](const std::string& p) { return text::len(p) >= 2; })) {
    std::string rest;
    for (size_t i = 1; i < parts.size(); ++i) rest += parts[i];
    rest = text::lower(rest);
    if (_token_exact(rest)) return parts[0] + " " + rest;
    if (auto app = _snap_app(rest)) return parts[0] + " " + *app;
    if (parts.size() >= 3 || _token_exact(text::lower(parts[1]))) return text::join(parts, " ");
  }

  if (one_of(low, KO_HI_WORDS)) return std::string("ko hi");

  if (auto m = ko_greeting.fullmatch(low))
    return head_of(core, text::len(m->group(1))) + " ko " + (m->group(2) == "hello" ? "hello" : "hi");

  if (kar_hi.fullmatch(low)) {
    bool capital = text::isupper(text::to_u32(core)[0]);
    return std::string(capital ? "K" : "k") + "ar hi";
  }

  try {
    if (auto m = name_ko.fullmatch(low)) {
      std::string head = m->group(1);
      if (agent::contacts()->family_of(head) || _name_token(head)) return head_of(core, text::len(head)) + " ko";
    }
  } catch (const std::exception&) {
    // the kin or name test could not be asked: this rule is skipped
  }

  if (text::startswith(low, "kar") && text::len(low) >= 6) {
    std::string rest = text::slice_from(low, 3);
    if (rest == "hello" || _name_token(rest)) return head_of(core, 3) + " " + text::slice_from(core, 3);
  }
  return std::nullopt;
}

}  // namespace repair
