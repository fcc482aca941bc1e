// Which words the assistant knows, and whether a whole utterance is made of none of them.
#include <mutex>

#include "base/regex.h"
#include "base/text.h"
#include "core/agent/calling_face.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/language/grammar/grammar.h"
#include "core/language/tables/vocab.h"
#include "core/language/tables/words.h"
#include "core/pc/pc.h"
#include "core/repair/repair.h"

namespace repair {

namespace {

// Runs of a-z of the lower-cased text, three letters or more, into `out`.
void add_runs(std::string_view s, std::set<std::string>& out) {
  std::string low = text::lower(s);
  size_t i = 0;
  while (i < low.size()) {
    if (low[i] < 'a' || low[i] > 'z') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < low.size() && low[j] >= 'a' && low[j] <= 'z') ++j;
    if (j - i >= 3) out.emplace(low, i, j - i);
    i = j;
  }
}

bool a_number_stem_begins(const std::string& w) {
  for (const agent::NumStems& n : agent::NUM_WORDS)
    for (std::string_view stem : n.stems)
      if (text::startswith(w, stem)) return true;
  return false;
}

bool bare_number(const std::string& w) {
  for (const agent::BareNum& b : agent::BARE_NUM)
    if (b.word == w) return true;
  return false;
}

}  // namespace

const std::set<std::string>& _app_words() {
  static const std::set<std::string> words = [] {
    std::set<std::string> w;
    for (const auto& e : agent::APP_PACKAGES) add_runs(e.key, w);
    for (const auto& e : agent::WEBSITES) add_runs(e.key, w);
    for (const auto& e : agent::PKG_LABELS) add_runs(e.value, w);
    return w;
  }();
  return words;
}

std::set<std::string> _contact_words() {
  std::set<std::string> out;
  if (agent::_target_dev() != "phone") return out;
  for (const auto& [name, number] : seams::calling->phone_contacts(false)) add_runs(name, out);
  return out;
}

std::set<std::string> _book_words() {
  std::set<std::string> out;
  try {
    for (const auto& [key, value] : agent::contacts()->book()) {
      add_runs(key, out);
      add_runs(value, out);
    }
  } catch (const std::exception&) {
    // a book that cannot be read ends here: what was gathered stands
  }
  return out;
}

bool _word_known(const std::string& w) {
  if (agent::KNOWN_WORDS.contains(w) || agent::COMMON_WORDS.contains(w) || agent::NOT_A_NAME.contains(w) ||
      agent::ANSWER_FILLER.contains(w) || bare_number(w) || _app_words().count(w))
    return true;
  if (a_number_stem_begins(w)) return true;
  try {
    if (agent::_known_contact(w)) return true;
  } catch (const std::exception&) {
  }
  try {
    if (pc::looks_like_app(w)) return true;
  } catch (const std::exception&) {
  }
  try {
    return _contact_words().count(w) > 0;
  } catch (const std::exception&) {
    return false;
  }
}

bool _all_gibberish(const std::string& orig, const std::string& low) {
  static const re::Pattern letters_re(R"([^\W\d_]+)");
  std::vector<std::string> words = letters_re.findall(low);
  if (words.size() < 3 || words.size() > 8) return false;
  if (agent::_turn.get_bool("asked")) return false;  // it may answer the question just asked
  for (const std::string& w : words)
    for (unsigned char c : w)
      if (c > 127) return false;
  if (agent::_spoken_domain(orig)) return false;
  for (const std::string& w : words)
    if (text::len(w) <= 2 || _word_known(w)) return false;
  return true;
}

}  // namespace repair
