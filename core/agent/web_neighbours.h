#pragma once
// What the web answers and the document research use of the headless search browser (its web
// search and its page reading), and what the screen answers use of the web answers (the model
// call and the spoken clean-up).
//
// Until that service fills them, the search finds nothing ({answer: "", hits: [], engine: ""})
// and a page reads as "", which is what the service itself answers while it is paused:
//     agent::live_search::search.set(my_search);   // nullptr puts the stand-in back
#include <utility>

#include <nlohmann/json.hpp>

#include "core/agent/loop_neighbours.h"

namespace agent {

namespace live_search {
nlohmann::ordered_json nothing_found(const Text& query);
Text no_page(const Text& url);
// {answer: the page's own answer box, hits: [[title, url, snippet], ...] (at most 10),
// engine: "bing", "duckduckgo" or ""}. May throw.
inline Hook<nlohmann::ordered_json(const Text&)> search{nothing_found};
// The visible text of a page loaded in the same browser, or "".
inline Hook<Text(const Text&)> read_page{no_page};
}  // namespace live_search

// ---- web answers
// (system, prompt) -> (answer, "gemini" or "groq"); two empty texts when no model answered.
std::pair<Text, Text> _no_model_answer(const Text& system, const Text& prompt);
inline Hook<std::pair<Text, Text>(const Text&, const Text&)> _answer_llm{_no_model_answer};
// A model's answer made fit to be spoken (one plain line without links, marks or citations).
inline Hook<Text(const Text&)> _clean_answer{_same_text};

}  // namespace agent
