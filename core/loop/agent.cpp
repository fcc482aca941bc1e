#include "core/loop/agent.h"

#include <chrono>
#include <exception>
#include <thread>

#include "base/http.h"
#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/loop/loop_internal.h"
#include "core/agent/text_types.h"
#include "core/agent/neighbours.h"
#include "core/agent/repair_face.h"
#include "core/agent/router_face.h"
#include "core/agent/smart_home_face.h"
#include "core/agent/speech_face.h"
#include "core/agent/web_face.h"
#include "core/language/tables/prompts.h"
#include "core/agent/tables/tools.h"
#include "core/language/tables/words.h"
#include "core/brains/brain_groq.h"
#include "base/trace.h"
#include "settings/config.h"

namespace agent {
namespace {

constexpr std::size_t WORK_KEEP = 10;
constexpr std::size_t CHAT_KEEP = 14;
constexpr std::size_t SPOKEN_KEEP = 8;
constexpr long CLIENT_MS = 20000;
constexpr double WAV_FRESH = 5.0;

std::string offline(const std::string& why) { return "Assistant offline: " + why; }

bool kept_char(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U' ' || (c >= 0x0900 && c <= 0x097F);
}

std::mutex g_net_mu;
NetVerdict g_net;


// The questions whose yes acts on the world (a door opened, a message sent, a number called)
// take their answer only in the turn right after they were asked: one still waiting when a
// later turn ends, untouched by it, is dropped, so a stale yes never acts.
class OneTurnQuestions {
 public:
  OneTurnQuestions() {
    for (const auto& [record, key] : RECORDS) asked_.push_back(waiting(*record, key));
    try {
      door_ = seams::smart_home->question_at();
    } catch (const std::exception&) {
      door_ = 0.0;
    }
  }
  ~OneTurnQuestions() {
    try {
      for (std::size_t i = 0; i < RECORDS.size(); ++i) {
        auto [record, key] = RECORDS[i];
        if (asked_[i] != 0.0 && waiting(*record, key) == asked_[i]) record->reset();
      }
      if (door_ != 0.0 && seams::smart_home->question_at() == door_) seams::smart_home->drop_question();
    } catch (...) {
      // nothing more to drop
    }
  }
  OneTurnQuestions(const OneTurnQuestions&) = delete;
  OneTurnQuestions& operator=(const OneTurnQuestions&) = delete;

 private:
  static double waiting(const Record& r, const char* key) { return truthy(r.get(key)) ? r.get_num("at") : 0.0; }
  inline static const std::vector<std::pair<Record*, const char*>> RECORDS = {
      {&_pending_call, "number"}, {&_pending_msg, "message"}, {&_pending_confirm, "message"}};
  std::vector<double> asked_;
  double door_ = 0.0;
};

}  // namespace

double loop_now() { return CLOCK_FN ? CLOCK_FN() : now_seconds(); }

void loop_sleep(double seconds) {
  if (SLEEP_FN) return SLEEP_FN(seconds);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool test_mode() {
  const char* v = std::getenv("VANTORIX_TEST");
  return v && *v;
}

// ---------------------------------------------------------------- construction

Agent::Agent() {
  try {
    const auto& a = config::attrs();
    std::string main_key = a.GEMINI_API_KEY.value_or("");
    if (text::strip(main_key).empty()) {
      error_ = "no_key";
      return;
    }
    client_ = std::make_shared<const GeminiClient>(main_key, CLIENT_MS);
    std::string backup = a.GEMINI_API_KEY_BACKUP.value_or("");
    if (!text::strip(backup).empty()) {
      try {
        backup_client_ = std::make_shared<const GeminiClient>(backup, CLIENT_MS);
      } catch (const std::exception&) {
        backup_client_.reset();
      }
    }
    ready_ = true;
  } catch (const std::exception& e) {
    error_ = e.what();
    ready_ = false;
  }
}

bool Agent::ready() const { return ready_; }
std::string Agent::error() const { return error_; }

std::vector<std::shared_ptr<const GeminiClient>> Agent::clients() {
  {
    std::lock_guard<std::mutex> g(mu_);
    if (all_) return *all_;
  }
  std::vector<std::shared_ptr<const GeminiClient>> list;
  for (const std::string& k : config::attrs().GEMINI_KEYS) {
    try {
      list.push_back(std::make_shared<const GeminiClient>(k, CLIENT_MS));
    } catch (const std::exception& e) {
      print::tagged("key skipped", print::describe(e), 100);
    }
  }
  if (list.empty()) {
    if (client_) list.push_back(client_);
    if (backup_client_) list.push_back(backup_client_);
  }
  std::lock_guard<std::mutex> g(mu_);
  if (!all_) all_ = list;
  return *all_;
}

// ---------------------------------------------------------------- small memories

std::string Agent::last_stt() const {
  std::lock_guard<std::mutex> g(mu_);
  return last_stt_;
}

std::vector<std::string> _words(std::string_view t) {
  std::u32string kept;
  for (char32_t c : text::to_u32(text::lower(t)))
    if (kept_char(c)) kept.push_back(c);
  return text::split(text::to_utf8(kept));
}

std::set<std::string> Agent::words_of(const std::string& t) {
  auto parts = _words(t);
  return {parts.begin(), parts.end()};
}

void Agent::record_spoken(const std::string& t) {
  auto words = words_of(t);
  if (words.size() < 2) return;
  std::lock_guard<std::mutex> g(mu_);
  spoken_.push_back(std::move(words));
  while (spoken_.size() > SPOKEN_KEEP) spoken_.pop_front();
}

bool Agent::is_echo(const std::string& heard) const {
  auto words = words_of(heard);
  if (words.size() < 2) return false;
  std::lock_guard<std::mutex> g(mu_);
  for (const auto& said : spoken_) {
    std::size_t shared = 0;
    for (const auto& w : words) shared += said.count(w);
    if (static_cast<double>(shared) >= 0.55 * static_cast<double>(words.size())) return true;
  }
  return false;
}

std::string Agent::stop() {
  stop_work_.store(true);
  stop_chat_.store(true);
  auto c = choices();
  if (auto* mem = dynamic_cast<ChoicesInMemory*>(c.get())) mem->clear();
  _pending_contact.update(json{{"spoken", nullptr},
                               {"message", nullptr},
                               {"options", json::array()},
                               {"numbers", json::array()},
                               {"where", "pc"},
                               {"intent", "message"},
                               {"at", 0.0},
                               {"asked", ""}});
  _pending_send.update(json{{"contact", nullptr}, {"at", 0.0}});
  return "Stopped, sir.";
}

void Agent::clear_chat() {
  std::lock_guard<std::mutex> g(mu_);
  chat_.clear();
}

std::vector<std::pair<std::string, std::string>> Agent::work() const {
  std::lock_guard<std::mutex> g(mu_);
  return {work_.begin(), work_.end()};
}

void Agent::remember_work(const std::string& text, const std::string& reply) {
  std::lock_guard<std::mutex> g(mu_);
  work_.emplace_back(text, reply);
  while (work_.size() > WORK_KEEP) work_.pop_front();
}

json Agent::work_turns(const std::string& text) const {
  json turns = json::array();
  for (const auto& [said, reply] : work()) {
    turns.push_back(turn_of("user", said));
    turns.push_back(turn_of("model", reply));
  }
  turns.push_back(turn_of("user", text));
  return turns;
}

std::vector<std::pair<std::string, std::string>> Agent::chat_log() const {
  std::lock_guard<std::mutex> g(mu_);
  return {chat_.begin(), chat_.end()};
}

void Agent::remember_wav(const std::string& wav) { keep_wav(wav); }

std::uint64_t Agent::keep_wav(const std::string& wav) {
  std::lock_guard<std::mutex> g(mu_);
  if (wav.empty()) {
    last_wav_.reset();
    return 0;
  }
  last_wav_ = KeptWav{wav, loop_now(), std::nullopt, false, ++wav_seq_};
  return wav_seq_;
}

void Agent::note_heard(std::uint64_t seq, const std::string& text) {
  std::lock_guard<std::mutex> g(mu_);
  if (last_wav_ && last_wav_->seq == seq && !text::strip(text).empty() && !text::startswith(text, "__"))
    last_wav_->heard = text;
}

void Agent::set_last_stt(const std::string& stt) {
  std::lock_guard<std::mutex> g(mu_);
  last_stt_ = stt;
}

std::optional<std::string> Agent::fresh_wav(const std::string& text) {
  json setting = config::get("audio_brain");
  if (setting.is_boolean() && !setting.get<bool>()) return std::nullopt;
  std::lock_guard<std::mutex> g(mu_);
  if (!last_wav_ || last_wav_->used || !last_wav_->heard) return std::nullopt;
  if (loop_now() - last_wav_->at >= WAV_FRESH) return std::nullopt;
  // Only the turn whose words came from this recording may send it, and only once.
  if (text::strip(*last_wav_->heard) != text::strip(text)) return std::nullopt;
  last_wav_->used = true;
  return last_wav_->wav;
}

void remember_from_reply(const std::string& reply) {
  try {
    if (_current.get_bool("tool_ran")) return;
    if (auto subject = seams::web->subject_from_reply(reply)) seams::web->remember_subject(*subject, "chat", "");
  } catch (const std::exception&) {
  }
}

// ---------------------------------------------------------------- failure words and the network

namespace {
bool has_any(const std::string& low, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (low.find(w) != std::string::npos) return true;
  return false;
}
}  // namespace

bool Agent::is_busy(std::string_view msg) {
  return has_any(text::lower(msg), {"503", "unavailable", "overloaded", "over capacity", "high demand", "try again later"});
}

bool Agent::is_timeout(std::string_view msg) {
  return has_any(text::lower(msg), {"deadline", "timeout", "timed out", "504"});
}

bool Agent::is_quota_error(std::string_view msg) {
  std::string low = text::lower(msg);
  if (has_any(low, {"deadline", "timeout"})) return false;
  if (is_busy(low)) return false;
  return has_any(low, {"429", "quota", "resource_exhausted", "rate limit"});
}

void _note(const std::string& msg) {
  print::line(print::redact(msg));
  if (trace::on()) trace::t("### BRAIN: " + print::redact(msg));
}

NetVerdict _net_verdict() {
  std::lock_guard<std::mutex> g(g_net_mu);
  return g_net;
}

void _set_net_verdict(NetVerdict v) {
  std::lock_guard<std::mutex> g(g_net_mu);
  g_net = v;
}

namespace {
// A connection to the Groq service's host: an answer of any kind, or a TLS talk that went
// wrong after connecting, means the network is there.
bool probe(double timeout) {
  auto parts = http::split_url(brain_groq::BASE());
  if (!parts) return false;
  http::Request req;
  req.method = "HEAD";
  req.url = parts->scheme + "://" + http::host_header(*parts) + "/";
  req.timeout = std::chrono::milliseconds(static_cast<long>(timeout * 1000));
  req.total_timeout = std::chrono::milliseconds(static_cast<long>((timeout + 0.5) * 1000));
  req.max_body = 1024;
  http::Response r = http::send(req);
  switch (r.failure) {
    case http::Failure::none:
    case http::Failure::tls:
    case http::Failure::tls_cert:
    case http::Failure::too_large:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool _net_ok(double timeout) {
  if (NET_PROBE_FN) return NET_PROBE_FN();
  if (test_mode()) return true;
  NetVerdict v = _net_verdict();
  if (now_seconds() - v.at < 10.0) return v.ok;
  bool ok = probe(timeout);
  _set_net_verdict({ok, now_seconds()});
  if (!ok) _note("internet looks down -- not waiting on more brains");
  return ok;
}

bool _net_failed(std::string_view err) {
  static const re::Pattern netlike(
      R"(getaddrinfo|handshake|timed out|timeout|ConnectTimeout|ConnectError|Connection(?:Error|Refused|Reset|Aborted)|URLError|NewConnectionError|unreachable|No route)",
      re::I);
  if (err.empty() || !netlike.search(err)) return false;
  return !_net_ok();
}

// ---------------------------------------------------------------- the work-mode turn

std::string Agent::do_(const std::string& text) {
  if (!trace::on()) return do_turn(text);
  return trace::call_shown("Agent.do", shown_call({trace::_arg(text)}), [&] { return do_turn(text); });
}

std::string Agent::do_turn(const std::string& heard_text) {
  if (!ready_) return offline(error_);
  std::string text = heard_text;
  try {
    std::string fixed = seams::repair->repair_heard(text);
    if (!fixed.empty() && fixed != text) {
      if (trace::on())
        trace::t("### REPAIRED: " + text::repr(text::cut(text, 100)) + " -> " + text::repr(text::cut(fixed, 100)));
      text = fixed;
    }
  } catch (const std::exception& e) {
    print::tagged("marammat nahi chali", print::describe(e), 120);
  }
  stop_work_.store(false);

  PcLockHold hold(_pc_lock, PC_LOCK_WAIT);
  if (!hold) return std::string(PC_BUSY_REPLY);

  OneTurnQuestions questions;
  MaybeText routed;
  try {
    routed = seams::router->fast_route(text);
  } catch (const std::exception& e) {
    print::tagged("fast_route error", print::describe(e), 0);
    if (is_quota_error(e.what())) return "I am busy at the moment, sir. Please try in a minute.";
    return "Something got stuck, sir. Please try again.";
  }
  if (routed) {
    std::string reply = seams::repair->flair(*routed);
    remember_work(text, reply);
    seams::router->note_reply(reply);
    return reply;
  }

  if (auto wav = fresh_wav(heard_text)) {
    std::optional<std::string> reply;
    try {
      reply = run_audio(*wav);
    } catch (const std::exception& e) {
      _note("audio brain failed: " + text::cut(print::describe(e), 130));
      reply.reset();
    }
    if (reply && !reply->empty()) {
      remember_work(text, *reply);
      seams::router->note_reply(*reply);
      remember_from_reply(*reply);
      return *reply;
    }
  }

  std::string reply = run_chain(work_turns(text), std::nullopt, stop_work_);
  remember_work(text, reply);
  seams::router->note_reply(reply);
  remember_from_reply(reply);
  return reply;
}

std::string Agent::run(const json& contents, const std::optional<GeminiConfig>& cfg) {
  return run_chain(contents, cfg, cfg ? stop_chat_ : stop_work_);
}

// ---------------------------------------------------------------- chat mode

std::string Agent::chat(const std::string& text) {
  if (!trace::on()) return chat_turn(text);
  return trace::call_shown("Agent.chat", shown_call({trace::_arg(text)}), [&] { return chat_turn(text); });
}

std::string Agent::chat_turn(const std::string& text) {
  std::string bare = _strip_wake(text);
  try {
    if (auto r = seams::speech->voices_handle(bare)) return *r;
  } catch (const std::exception& e) {
    print::tagged("awaaz ka hukm nahi chala", print::describe(e), 120);
  }
  if (auto r = seams::repair->lang_command(text)) return *r;
  if (auto r = seams::speech->persona_command(bare)) return *r;
  if (!ready_) return offline(error_);
  // The chat's own flag: a chat turn never clears a stop meant for a running work turn.
  stop_chat_.store(false);

  auto add = [this](const std::string& role, const std::string& t) {
    std::lock_guard<std::mutex> g(mu_);
    chat_.emplace_back(role, t);
    while (chat_.size() > CHAT_KEEP) chat_.pop_front();
  };

  bool web = false;
  try {
    web = seams::web->web_question(text).has_value();
  } catch (const std::exception&) {
    web = false;
  }
  if (web) {
    std::string answer = TOOLS.call("web_answer", json{{"question", bare}});
    add("user", text);
    add("model", answer);
    return answer;
  }

  add("user", text);
  GeminiConfig cfg;
  cfg.system = CHAT_SYSTEM() + seams::web->subject_note() + seams::repair->lang_note() +
               seams::repair->persona_note();
  cfg.system_fixed = CHAT_SYSTEM().size();
  json turns = json::array();
  for (const auto& [role, t] : chat_log()) turns.push_back(turn_of(role, t));
  std::string reply = run_chain(turns, cfg, stop_chat_);
  remember_from_reply(reply);
  if (MONEYISH_RE().search(reply) && WEB_TOPIC_RE().search(text)) {
    try {
      reply = TOOLS.call("web_answer", json{{"question", bare}});
    } catch (const std::exception& e) {
      print::line("[web] chat guard failed: " + text::cut(print::redact(print::describe(e)), 120));
    }
  }
  add("model", reply);
  return reply;
}

}  // namespace agent
