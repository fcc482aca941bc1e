#pragma once
// A scripted Gemini generateContent service on loopback, over fakes::ScriptedHttp. Replies are
// queued for one model or for any model; a request takes the first reply queued for its model,
// else the first queued for any model, else the fallback reply (a 500 naming the model unless
// set). Every request is recorded with its model and key.
//
//     fakes::FakeGemini gem;
//     ScopedEnv url("GEMINI_BASE_URL", gem.base());
//     gem.push(fakes::gemini_call("open_website", {{"site", "youtube"}}));
//     gem.push("gemini-flash-latest", fakes::gemini_text("open notepad"));
//     gem.push(fakes::gemini_error(429, "RESOURCE_EXHAUSTED", "quota"));
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/fakes/cloud_replies.h"
#include "tests/fakes/script_http.h"

namespace fakes {

// An answer with text only; usage counts when given.
Reply gemini_text(const std::string& text, std::optional<int> prompt_tokens = std::nullopt,
                  std::optional<int> answer_tokens = std::nullopt);
// An answer with function calls (name, args), in order; an args of null sends the call without args.
Reply gemini_calls(const std::vector<std::pair<std::string, json>>& calls, const std::string& text = "");
inline Reply gemini_call(const std::string& name, const json& args) { return gemini_calls({{name, args}}); }
// An answer with no candidate text at all.
Reply gemini_empty();
// Any reply made slow.
inline Reply slow(Reply r, std::chrono::milliseconds delay) {
  r.delay = delay;
  return r;
}

struct GeminiRequest {
  std::string model;  // from the path ".../models/<model>:generateContent"
  std::string key;    // the x-goog-api-key header
  json body;          // the request body
  Recorded raw;
  // The text of every part of every turn, joined by "\n" (inline data shown as "<audio>").
  std::string all_text() const;
  bool has_audio() const;
};

class FakeGemini {
 public:
  FakeGemini();
  std::string base() const { return http_.base(); }

  void push(Reply r);
  void push(const std::string& model, Reply r);
  void fallback(Reply r);

  std::vector<GeminiRequest> requests() const;
  std::size_t count() const { return http_.count(); }
  std::size_t connections() const { return http_.connections(); }

 private:
  Reply next(const Recorded& rec);

  ScriptedHttp http_;
  mutable std::mutex mu_;
  std::deque<std::pair<std::string, Reply>> queue_;  // model ("" = any), reply
  std::optional<Reply> fallback_;
};

}  // namespace fakes
