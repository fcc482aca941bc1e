#pragma once
// The one assistant object that the server makes at start and every route shares.
//
// This is the object's outer shape with the least behind it: readiness from the Gemini keys,
// the histories, the stop flag and the spoken-text memory. The router and the model chain come
// in behind do_(), chat() and transcribe() without changing the callers.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace agent {

class Agent {
 public:
  using json = nlohmann::ordered_json;

  // Never throws: without a Gemini key the agent is not ready and its error is "no_key".
  Agent();

  bool ready() const;
  std::string error() const;

  // One work-mode turn; failures come back as reply sentences.
  std::string do_(const std::string& text);
  // One chat-mode turn.
  std::string chat(const std::string& text);
  // The words heard in a WAV recording; "" when nothing usable was heard.
  std::string transcribe(const std::string& wav);
  // What transcribe() heard, with the recogniser's raw text, its language and the recogniser.
  struct Heard {
    std::string text;      // as transcribe() answers
    std::string raw;       // the recogniser's text before the filters
    std::string raw_lang;  // the language the recogniser named
    std::string stt;       // the recogniser, as last_stt()
  };
  Heard hear(const std::string& wav);
  // The recogniser of the latest transcript; "?" before the first.
  std::string last_stt() const;

  // Remembers a text about to be spoken (its word set; the last 8 are kept).
  void record_spoken(const std::string& text);
  // True when a heard text is mostly words of something recently spoken.
  bool is_echo(const std::string& heard) const;

  // Raises the stop flag; returns "Stopped, sir.".
  std::string stop();
  bool stop_requested() const { return stop_.load(); }
  // Empties the chat history (the work history stays).
  void clear_chat();

  // The work history, oldest first (at most 10 pairs of user words and reply).
  std::vector<std::pair<std::string, std::string>> work() const;
  void remember_work(const std::string& text, const std::string& reply);
  // The model chain's turn list for the current text.
  json work_turns(const std::string& text) const;
  // Chat history entries, oldest first: {"role", "text"}.
  std::vector<std::pair<std::string, std::string>> chat_log() const;

 private:
  static std::set<std::string> words_of(const std::string& text);

  bool ready_ = false;
  std::string error_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::deque<std::pair<std::string, std::string>> work_;
  std::deque<std::pair<std::string, std::string>> chat_;
  std::deque<std::set<std::string>> spoken_;
  std::string last_stt_ = "?";
};

// Replaces the recognisers behind Agent::hear when set (a test seam; unset in the program).
inline std::function<Agent::Heard(const std::string& wav)> HEAR_FN;

}  // namespace agent
