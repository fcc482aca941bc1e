#pragma once
// What the screen answers use of the web answers: the model call and the spoken clean-up.
//     agent::_answer_llm.set(my_answer);   // nullptr puts the stand-in back
#include <utility>

#include <nlohmann/json.hpp>

#include "core/agent/loop_neighbours.h"

namespace agent {

// ---- web answers
// (system, prompt) -> (answer, "gemini" or "groq"); two empty texts when no model answered.
std::pair<Text, Text> _no_model_answer(const Text& system, const Text& prompt);
inline Hook<std::pair<Text, Text>(const Text&, const Text&)> _answer_llm{_no_model_answer};
// A model's answer made fit to be spoken (one plain line without links, marks or citations).
inline Hook<Text(const Text&)> _clean_answer{_same_text};

}  // namespace agent
