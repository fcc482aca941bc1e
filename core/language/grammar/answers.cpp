// Answers to an open contact offer: its question, whether an answer is only a pick, and the
// offer's reset.
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/language/tables/words.h"

namespace agent {

std::string _contact_question(const std::vector<std::string>& names, std::string_view intent) {
  if (names.size() == 1) return "Did you mean " + names[0] + ", sir? Say yes or no.";
  std::string out = intent == "call" ? "Which one shall I call, sir? " : "Which one, sir? ";
  for (size_t i = 0; i < names.size(); ++i) out += (i ? "   " : "") + std::to_string(i + 1) + ") " + names[i];
  return out + "   -- say the number.";
}

namespace {

bool number_word(std::string_view w) {
  if (_bare_num(w)) return true;
  for (const NumStems& n : NUM_WORDS)
    for (std::string_view stem : n.stems)
      if (w.substr(0, stem.size()) == stem) return true;
  return false;
}

}  // namespace

bool _answer_shaped(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] < 'a' || text[i] > 'z') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && text[j] >= 'a' && text[j] <= 'z') ++j;
    std::string_view w = text.substr(i, j - i);
    if (!ANSWER_FILLER.contains(w) && !number_word(w)) return false;
    i = j;
  }
  return true;
}

void _drop_pending_contact() { _pending_contact.reset(); }

}  // namespace agent
