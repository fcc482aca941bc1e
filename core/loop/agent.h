#pragma once
// The one assistant object that the server makes at start and every route shares: it turns a
// recording into text, takes one work-mode command at a time (repair, the PC lock, the router,
// then the audio brain or the model chain whose tool calls run once), guards a model's text
// reply, and answers chat turns.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/brains/brain_gemini.h"
#include "core/brains/contract.h"

namespace agent {

using GeminiClient = brain_gemini::Client;
using GeminiConfig = brain_gemini::Config;
using GeminiResponse = brain_gemini::Response;

class Agent {
 public:

  // Never throws: without a main Gemini key the agent is not ready and its error is "no_key".
  Agent();

  bool ready() const;
  std::string error() const;

  // One work-mode turn; failures come back as reply sentences.
  std::string do_(const std::string& text);
  // One chat-mode turn.
  std::string chat(const std::string& text);
  // The words heard in a WAV recording; "" when nothing usable was heard, "__UNCLEAR__" or
  // "__QUOTA__".
  std::string transcribe(const std::string& wav);
  // What transcribe() heard, with Groq's raw text and language and the recogniser.
  struct Heard {
    std::string text;      // as transcribe() answers
    std::string raw;       // Groq's text before its filters ("" when Groq did not answer)
    std::string raw_lang;  // the language Groq named
    std::string stt;       // the recogniser, as last_stt()
  };
  Heard hear(const std::string& wav);
  // The recogniser of the latest transcript; "?" before the first.
  std::string last_stt() const;

  // Remembers a text about to be spoken (its word set; the last 8 are kept).
  void record_spoken(const std::string& text);
  // True when a heard text is mostly words of something recently spoken.
  bool is_echo(const std::string& heard) const;

  // Raises the stop flag, closes the numbered offer and the pending contact and send records;
  // returns "Stopped, sir.".
  std::string stop();
  // The work turn's stop flag.
  bool stop_requested() const { return stop_work_.load(); }
  // Empties the chat history (the work history stays).
  void clear_chat();

  // The work history, oldest first (at most 10 pairs of user words and reply).
  std::vector<std::pair<std::string, std::string>> work() const;
  void remember_work(const std::string& text, const std::string& reply);
  // The model chain's turn list for the current text (the stored exchanges, then the text).
  json work_turns(const std::string& text) const;
  // Chat history entries, oldest first: (role, text).
  std::vector<std::pair<std::string, std::string>> chat_log() const;

  // ---- the recording kept for the audio brain
  // Keeps the recording with the time; "" forgets it.
  void remember_wav(const std::string& wav);
  // The kept recording for a turn whose words are `text`: only while the audio brain is allowed,
  // the recording is under 5 s old, `text` is what its transcription gave, and it has not been
  // used yet. Taking it uses it up.
  std::optional<std::string> fresh_wav(const std::string& text);

  // ---- the model chain and its pieces
  // One client per configured key, built once.
  std::vector<std::shared_ptr<const GeminiClient>> clients();
  // The model chain: Groq first, Gemini over the keys, the backups; always one text.
  // With `cfg` (chat mode) the system text is the config's and no tools are offered.
  std::string run(const json& contents, const std::optional<GeminiConfig>& cfg = std::nullopt);
  // One Gemini request and the tool calls of its answer, run once.
  std::string call_once(const GeminiClient& client, const json& contents, const GeminiConfig& cfg);
  // A text answer that spells one tool call: run it when it is one of the safe ones.
  std::string plain(const GeminiResponse& answer);
  // The recording itself to Gemini with the last work turns; no value when it has nothing.
  std::optional<std::string> run_audio(const std::string& wav);

  // ---- speech-to-text pieces
  static std::vector<std::string> vocabulary();
  std::string second_ear(const std::string& wav, const std::vector<std::string>& vocab, const std::string& heard);
  std::string gemini_second(const std::string& wav, const std::vector<std::string>& vocab);
  std::shared_ptr<const GeminiClient> stt_client();

  // ---- failure words
  static bool is_quota_error(std::string_view msg);
  static bool is_busy(std::string_view msg);
  static bool is_timeout(std::string_view msg);

  // The work configuration of a Gemini request: SYSTEM, the situation block and every tool.
  static GeminiConfig work_config();

 private:
  // The bodies of do_, chat, run_chain and call_once, which trace their calls around them.
  std::string do_turn(const std::string& text);
  std::string chat_turn(const std::string& text);
  std::string run_model(const json& contents, const std::optional<GeminiConfig>& cfg, std::atomic<bool>& stop);
  std::string call_model(const GeminiClient& client, const json& contents, const GeminiConfig& cfg);
  static std::set<std::string> words_of(const std::string& text);
  Heard hear_all(const std::string& wav);
  std::string run_chain(const json& contents, const std::optional<GeminiConfig>& cfg, std::atomic<bool>& stop);
  // Keeps a recording and returns its number; note_heard() ties that recording to its words.
  std::uint64_t keep_wav(const std::string& wav);
  void note_heard(std::uint64_t seq, const std::string& text);
  void set_last_stt(const std::string& stt);

  bool ready_ = false;
  std::string error_;
  std::atomic<bool> stop_work_{false};
  std::atomic<bool> stop_chat_{false};
  mutable std::mutex mu_;
  std::deque<std::pair<std::string, std::string>> work_;
  std::deque<std::pair<std::string, std::string>> chat_;
  std::deque<std::set<std::string>> spoken_;
  std::string last_stt_ = "?";

  std::shared_ptr<const GeminiClient> client_;
  std::shared_ptr<const GeminiClient> backup_client_;
  std::optional<std::vector<std::shared_ptr<const GeminiClient>>> all_;
  std::shared_ptr<const GeminiClient> stt_;
  std::shared_ptr<const GeminiClient> ear2_;
  bool ear2_failed_ = false;

  struct KeptWav {
    std::string wav;
    double at = 0.0;
    std::optional<std::string> heard;  // what its transcription gave
    bool used = false;
    std::uint64_t seq = 0;
  };
  std::uint64_t wav_seq_ = 0;
  std::optional<KeptWav> last_wav_;
};

// ---- module-level pieces of the loop

// The sentence of the chain when the internet is down.
inline constexpr std::string_view NET_DOWN =
    "The internet seems to be down, sir -- I could not reach my brain. Please check the WiFi and try again.";

// One console line and one "### BRAIN: " trace line.
void _note(const std::string& msg);
// Whether the internet counts as reachable (a cached verdict for 10 s).
bool _net_ok(double timeout = 2.5);
// True when a failure description looks like the network and the probe says it is down.
bool _net_failed(std::string_view err);
// The cached verdict {ok, at} (tests).
struct NetVerdict {
  bool ok = true;
  double at = 0.0;
};
NetVerdict _net_verdict();
void _set_net_verdict(NetVerdict v);

// The words of a text as the echo memory keeps them.
std::vector<std::string> _words(std::string_view text);

// Marks the turn as one that ran a tool and writes its "### TOOL" trace line.
void _trace_tool(const std::string& name, const nlohmann::ordered_json& args, const std::string& out);
// The model's arguments that the tool declares (empty names dropped).
nlohmann::ordered_json _clean_args(std::string_view tool, const nlohmann::ordered_json& args);

// Token usage of one Gemini answer added to the process totals.
void _count_tokens(const GeminiResponse& resp, const nlohmann::ordered_json* contents);
struct TokenTotals {
  long long calls = 0, in = 0, out = 0, audio_calls = 0, audio_in = 0, audio_out = 0;
};
TokenTotals _tokens();

// The tool table as the other back-ends see it.
std::vector<brains::ToolSpec> _tool_specs();
// The tool table as Gemini's function declarations (typed; a parameter with a default is optional).
std::vector<brain_gemini::Declaration> _declarations();

// A chat back-end as the chain asks it.
struct Backend {
  std::string label;
  std::function<bool()> available;
  std::function<brains::Answer(std::string_view system, const std::vector<brains::Turn>& turns,
                               const std::vector<brains::ToolSpec>& specs)>
      ask;
  std::function<std::string()> model;
  std::function<bool(const std::exception&)> is_quota;  // its own quota refusal
  std::function<std::string(std::string_view)> limit_kind;  // may be empty
};
Backend _groq_backend();
// ("Bedrock", ...) then ("Azure", ...).
std::vector<Backend> _backups();
// One back-end turn with its tool calls run once.
std::string _ask_backup(const Backend& mod, const nlohmann::ordered_json& turns,
                        const std::optional<std::string>& system = std::nullopt,
                        const std::optional<std::vector<brains::ToolSpec>>& tool_specs = std::nullopt);

// The reply guard of a model's text answer.
std::string _guard_plain(const std::string& text, bool work = true);
bool _agent_should_try(const std::string& said, const std::string& reply);
std::optional<std::string> _vision_fallback();

// The situation block of the work prompt.
std::string _situation();
std::string _situation_core();
std::string _device_line();
// An outside text made safe for a prompt: control characters and line breaks gone, quotes that
// could close the surrounding ones replaced, cut to `cap` characters.
std::string _prompt_safe(std::string_view text, std::size_t cap);

// The audio brain's pause after an overload: until this wall-clock time (tests may reset it).
void _set_audio_pause_until(double until);

// ---- test seams (unset in the program)
// Replaces the recognisers behind Agent::hear.
inline std::function<Agent::Heard(const std::string& wav)> HEAR_FN;
// The chain's pauses between attempts (seconds); unset: a real sleep.
inline std::function<void(double)> SLEEP_FN;
// The loop's wall clock (seconds since 1970); unset: the real one.
inline std::function<double()> CLOCK_FN;
// The back-ends the chain asks: Groq first and the backups, in place of the real ones.
inline std::function<std::optional<Backend>()> GROQ_BACKEND_FN;
inline std::function<std::vector<Backend>()> BACKUPS_FN;

}  // namespace agent
