// Is an utterance a question.
#include "base/text.h"
#include "core/language/grammar/grammar.h"

namespace agent {

const re::Pattern& QUESTION_RE() {
  static const re::Pattern p(
      R"(^\W*(?:(?:ok|okay|bro|bhai|vantorix|hey|so|and|to|toh|aur|acha|accha)\s+)*(?:in\s+which|which|where|what|how\s+many|how\s+much|how|who|whom|when|why|kaun|kaunsa|kaun\s*sa|kaunse|kaun\s*se|konsa|konse|kahan|kaise|kitna|kitne|kab|kyun|kyu|name\s+(?:that|the|those)|is\s+there|are\s+there|do\s+you|does|did\s+you|tell\s+me|batao|bata\s+do)\b)",
      re::I);
  return p;
}

const re::Pattern& QWORD_RE() {
  static const re::Pattern p(
      R"(\b(?:which|where|what|how|who|when|why|kaun|kaunsa|kahan|kaise|kitna|kitne|kab|kyun)\b)", re::I);
  return p;
}

bool _is_question(std::string_view text) {
  // A text that ends in neither white space nor another character at either side (as the router
  // hands it over, stripped) is read in place.
  auto edge = [](char c) { return static_cast<unsigned char>(c) >= 0x80 || text::isspace(static_cast<char32_t>(c)); };
  std::string stripped;
  std::string_view t = text;
  if (!t.empty() && (edge(t.front()) || edge(t.back()))) t = stripped = text::strip(text);
  if (t.empty()) return false;
  if (QUESTION_RE().match(t)) return true;
  return text::endswith(t, "?") && QWORD_RE().search(t).has_value();
}

}  // namespace agent
