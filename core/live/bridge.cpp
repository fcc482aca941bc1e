/*
 * Relays one live voice conversation between a page's socket and a model session, and runs the
 * tools the model calls. run connects, greets, then keeps two relays going, browser_to_gemini on
 * the calling thread and gemini_to_browser on a second one, until either ends; it then joins them
 * and reconnects, falls back or stops. The relays share the heard words, the pending question and
 * the running and finished tools under mu, while sess_mu guards just the session pointer. A tool
 * that needs a yes waits as pending until on_user_said or a repeated call settles it.
 */
#include "core/live/bridge.h"

#include <ctime>
#include <fmt/printf.h>

#include "base/json_io.h"
#include "base/base64.h"
#include "base/pyprint.h"
#include "base/text.h"
#include "core/loop/agent.h"
#include "core/agent/frame.h"
#include "core/agent/phone_apps_face.h"
#include "core/agent/tables/tools.h"
#include "core/live/internal.h"
#include "core/live/policy.h"
#include "core/live/prompt.h"
#include "core/phones/phones.h"

namespace live {
namespace {

using namespace std::chrono_literals;

constexpr const char* STARTED_SLOW =
    "STARTED -- this takes a while and runs in the background. Tell him in a few words that you are on it; never say "
    "it is done until the [SYSTEM] Result line arrives.";
constexpr const char* STARTED_CONFIRMED =
    "STARTED -- he confirmed. It takes a while; the [SYSTEM] Result line will follow.";
constexpr const char* NOT_DONE_YET =
    "NOT DONE YET -- this needs the user's yes. Read back to him in one short line who it goes to and exactly what it "
    "says/does, and wait. The system does it when he says yes.";
constexpr const char* STILL_RUNNING =
    "Still running from before -- wait for its [SYSTEM] Result line; do not call it again.";
constexpr const char* YES_STARTED =
    "He said yes. %s has STARTED and takes a while -- tell him in a few words you are on it. Do not say it is done "
    "until the [SYSTEM] Result line arrives.";
constexpr const char* EXPIRED =
    "That request expired -- nothing was done. Ask him again if he still wants it.";

constexpr auto OPENING_WAIT = std::chrono::seconds(2);


}  // namespace

std::string str_of(const json& v) { return pyprint::str(v); }

// Wall-clock seconds with a fraction, used for the ages of questions, results and connections.
// CLOCK_FN replaces it there, but not in the opening wait, which runs on steady_clock.
double now() {
  if (CLOCK_FN) return CLOCK_FN();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Bridge::Bridge(std::shared_ptr<Socket> socket) : ws(std::move(socket)), c(cfg()) {}

Bridge::~Bridge() = default;

// Returns a copy of the pointer, so the caller's session stays alive even if close_session drops
// the member meanwhile. Null when not connected.
std::shared_ptr<Session> Bridge::current() const {
  std::lock_guard<std::mutex> g(sess_mu);
  return session_;
}

// ---- page side

void Bridge::send(const json& obj) {
  // A refused or throwing send is taken as the page being gone: closed is set instead of an error
  // being raised, and run and both relays stop at their next check.
  try {
    if (!ws->send_text(dump(obj))) closed = true;
  } catch (const std::exception&) {
    closed = true;
  }
}

void Bridge::send_audio(const std::string& data) {
  try {
    if (!ws->send_binary(data)) closed = true;
  } catch (const std::exception&) {
    closed = true;
  }
}

// ---- connection

void Bridge::connect() {
  // Tries the models in order, each with resume and then without, and stops at the first session:
  // two models give up to four attempts. If all fail, the last error is rethrown.
  const json& models = c["models"];
  if (!models.is_array()) throw Error("TypeError", "the live models must be a list");
  std::exception_ptr last;
  for (const auto& m : models) {
    std::string name = str_of(m);
    for (bool resume : {true, false}) {
      try {
        std::optional<std::string> handle;
        {
          std::lock_guard<std::mutex> g(mu);
          handle = resume_handle;
        }
        json config = live_config(c["voice"], handle, resume);
        std::shared_ptr<Session> s = CONNECT_FN ? CONNECT_FN(name, config) : _real_connect(name, config, key_form);
        if (!s) throw Error("RuntimeError", "no session");
        {
          std::lock_guard<std::mutex> g(sess_mu);
          session_ = std::move(s);
        }
        model = name;
        return;
      } catch (const std::exception& e) {
        last = std::current_exception();
        std::string p = printed(e);
        _trace(fmt::sprintf("connect %s (resume=%s) failed: %s", name, resume ? "True" : "False", p));
        std::string low = text::lower(p);
        // A quota failure goes straight to run, skipping the remaining attempts. The text is
        // lowercased first, so RESOURCE_EXHAUSTED matches too.
        if (text::contains(low, "quota") || text::contains(low, "resource_exhausted")) throw;
      }
    }
  }
  if (last) std::rethrow_exception(last);
  throw Error("RuntimeError", "no live model");
}

// Takes the session out under the lock and closes it outside, so current() does not wait for a
// slow close. A second call finds null and does nothing.
void Bridge::close_session() {
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> g(sess_mu);
    s = std::move(session_);
    session_.reset();
  }
  if (!s) return;
  try {
    s->close();
  } catch (const std::exception&) {
    // the connection is gone either way
  }
}

// ---- lifecycle

void Bridge::run() {
  json first = json::object();
  // A page that says nothing at first gets no greeting rather than no conversation.
  auto opening_until = std::chrono::steady_clock::now() + OPENING_WAIT;
  while (!closed && std::chrono::steady_clock::now() < opening_until) {
    Socket::Message m = ws->receive(100ms);
    if (m.type == Socket::Message::timeout) continue;
    if (m.type == Socket::Message::text) {
      first = json_io::object_of(m.data);
    } else if (m.type == Socket::Message::closed) {
      closed = true;
    }
    break;
  }
  // The page has to ask for the intro, while the configuration can only veto it: a missing member
  // counts as no from the page and as yes from the configuration.
  bool intro = agent::truthy(first.value("intro", json(false))) && agent::truthy(c.value("intro", json(true)));
  int tries = 0;
  while (!closed) {
    try {
      connect();
    } catch (const std::exception& e) {
      send({{"type", "fallback"}, {"why", _why(printed(e))}});
      _trace("fallback: " + printed(e));
      return;
    }
    double started = now();
    send({{"type", "ready"}, {"model", model}, {"voice", c["voice"]}});
    _trace(fmt::sprintf("connected %s, voice %s", model, str_of(c["voice"])));
    // The intro belongs to the first connection. After a reconnect the model is told instead which
    // tools still run; one started 12.7 s ago is listed with "(12 s)".
    if (intro) {
      intro = false;
      say_intro();
    } else {
      std::string list;
      {
        std::lock_guard<std::mutex> g(mu);
        for (const auto& [name, at] : running) {
          if (!list.empty()) list += ", ";
          list += fmt::sprintf("%s (%d s)", name, static_cast<long long>(now() - at.second));
        }
      }
      if (!list.empty())
        note("Connection resumed. Still running: " + list +
             ". Do not say it is done until its [SYSTEM] Result line arrives.");
    }

    // Has to be cleared before the thread starts: left true by the previous connection, it would
    // stop both relays at once.
    phase_over_ = false;
    std::exception_ptr model_err, page_err;
    std::thread model_relay([&] {
      try {
        gemini_to_browser();
      } catch (...) {
        // An exception leaving a thread's function would end the program, so it is kept here and
        // looked at after the join.
        model_err = std::current_exception();
      }
      {
        // Set under mu so that a thread that has just checked it under the lock cannot start
        // waiting on cv after the notify and miss the change.
        std::lock_guard<std::mutex> g(mu);
        phase_over_ = true;
      }
      cv.notify_all();
    });
    try {
      browser_to_gemini();
    } catch (...) {
      page_err = std::current_exception();
    }
    bool page_first;
    {
      std::lock_guard<std::mutex> g(mu);
      // exchange gives the old value: false means the page relay ended first, true that the model
      // relay already had.
      page_first = !phase_over_.exchange(true);
    }
    cv.notify_all();
    model_relay.join();
    // Only the relay that ended first counts; the other was stopped.
    std::exception_ptr err = page_first ? page_err : model_err;
    // The service ending the connection normally is no relay failure: the loop reconnects.
    std::string clean_end;
    if (err) {
      try {
        std::rethrow_exception(err);
      } catch (const Error& e) {
        if (e.clean_close()) {
          clean_end = e.printed();
          err = nullptr;
        }
      } catch (...) {
        // a failure of another kind stays the relay's failure
      }
    }
    close_session();
    if (closed) return;
    double lasted = now() - started;
    // Counts short connections in a row: lasting 5 s, 5 s, 90 s and 5 s, they give 1, 2, 1 and 2.
    tries = lasted > 60.0 ? 1 : tries + 1;
    if (err) {
      std::string p;
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& e) {
        p = printed(e);
      } catch (...) {
        p = "RuntimeError('unknown failure')";
      }
      bool handle;
      {
        std::lock_guard<std::mutex> g(mu);
        handle = resume_handle && !resume_handle->empty();
      }
      // After a failure a reconnect needs a stored resume handle and at most three tries; a clean
      // end is held to the count alone.
      if (!handle || tries > 3) {
        send({{"type", "fallback"}, {"why", _why(p)}});
        _trace("ended: " + p);
        return;
      }
    } else if (!clean_end.empty() && tries > 3) {
      // A service that keeps closing at once: the fourth short connection in a row ends it.
      send({{"type", "fallback"}, {"why", _why(clean_end)}});
      _trace("ended: " + clean_end);
      return;
    }
    _trace(fmt::sprintf("reconnecting (%d)", tries));
  }
}

// Greets by having the model speak a prepared text. Devices are counted on another thread and
// waited for up to 4 s; a count that fails or comes late leaves n at 0, the same as no device.
void Bridge::say_intro() {
  struct Count {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    int n = 0;
  };
  // Shared with the tool thread, which may still write its count after the wait has given up and
  // this function has returned.
  auto count = std::make_shared<Count>();
  start_tool_thread([count] {
    int n = 0;
    try {
      if (DEVICES_FN) n = DEVICES_FN();
      else n = static_cast<int>(phones::list_devices().size());
    } catch (const std::exception&) {
      n = 0;
    }
    std::lock_guard<std::mutex> g(count->mu);
    count->n = n;
    count->done = true;
    count->cv.notify_all();
  });
  int n = 0;
  {
    std::unique_lock<std::mutex> lk(count->mu);
    if (count->cv.wait_for(lk, 4s, [&] { return count->done; })) n = count->n;
  }
  std::tm local{};
  {
    static std::mutex time_mu;  // std::localtime shares one result
    std::lock_guard<std::mutex> g(time_mu);
    std::time_t t = static_cast<std::time_t>(now());
    local = *std::localtime(&t);
  }
  std::string text = intro_text(local, n != 0);
  auto s = current();
  if (!s) throw Error("ConnectionClosedError", "no live session");
  s->send_turn(std::string(NOTE_PREFIX) +
               "Vantorix is starting up. Say this startup intro exactly, in your manner, then wait for him: " + text);
}

// ---- relays

void Bridge::browser_to_gemini() {
  // receive gives up after 50 ms so that closed and phase_over_ are looked at again even when the
  // page is silent. Binary messages are audio; the others are read as JSON.
  while (!closed && !phase_over_) {
    Socket::Message m = ws->receive(50ms);
    if (m.type == Socket::Message::timeout) continue;
    if (m.type == Socket::Message::closed) {
      closed = true;
      return;
    }
    if (m.type == Socket::Message::binary) {
      if (m.data.empty()) continue;
      auto s = current();
      if (!s) throw Error("ConnectionClosedError", "no live session");
      s->send_audio(m.data);
      continue;
    }
    json j = json_io::object_of(m.data);
    if (j.empty()) continue;
    std::string type = j.contains("type") ? str_of(j["type"]) : "";
    if (type == "stop") {
      closed = true;
      return;
    }
    if (type == "hush") {
      // Silences the rest of the current turn: on_message skips audio until turnComplete clears
      // the flag, while the answer's text is still collected.
      drop_audio = true;
      continue;
    }
    if (type == "text" && j.contains("text") && j["text"].is_string()) {
      std::string t = text::strip(j["text"].get<std::string>());
      if (t.empty()) continue;
      {
        // Typed words take the same path as heard ones, so a typed yes can settle a pending
        // question. The lock is handed down because a confirmed tool is waited for with it.
        std::unique_lock<std::mutex> lk(mu);
        try {
          on_user_said(t, lk);
        } catch (const Cancelled&) {
          return;
        }
      }
      auto s = current();
      if (!s) throw Error("ConnectionClosedError", "no live session");
      s->send_turn(t);
    }
  }
}

void Bridge::gemini_to_browser() {
  while (!closed && !phase_over_) {
    auto s = current();
    if (!s) throw Error("ConnectionClosedError", "no live session");
    std::optional<json> m = s->receive(100ms);
    if (!m) continue;
    // mu is taken once a message is in hand; held during receive, it would shut out the page relay
    // for up to 100 ms at a time.
    std::unique_lock<std::mutex> lk(mu);
    if (phase_over_) return;
    try {
      on_message(*m, lk);
    } catch (const Cancelled&) {
      return;
    }
  }
}

// Handles one model message with mu held. Heard fragments are buffered until the model calls a
// tool, speaks or ends its turn; each of these flushes them, so last_user is current before the
// rest is handled.
void Bridge::on_message(const json& msg, std::unique_lock<std::mutex>& lk) {
  if (!msg.is_object()) return;
  if (auto it = msg.find("sessionResumptionUpdate"); it != msg.end() && it->is_object()) {
    const json& u = *it;
    // An update that is not resumable, or has an empty handle, leaves the last usable handle in
    // place for connect.
    if (agent::truthy(u.value("resumable", json(false))) && u.contains("newHandle") && u["newHandle"].is_string() &&
        !u["newHandle"].get<std::string>().empty())
      resume_handle = u["newHandle"].get<std::string>();
  }
  if (msg.contains("goAway")) _trace("go_away -- will reconnect");
  if (msg.contains("toolCallCancellation")) _trace("tool call cancelled: " + text::cut(dump(msg["toolCallCancellation"]), 200));
  const json* sc = nullptr;
  if (auto it = msg.find("serverContent"); it != msg.end() && it->is_object()) sc = &*it;
  auto fragment = [](const json* part, const char* member) -> std::string {
    if (!part || !part->contains(member) || !(*part)[member].is_object()) return "";
    const json& t = (*part)[member];
    return t.contains("text") && t["text"].is_string() ? t["text"].get<std::string>() : "";
  };
  if (std::string heard = fragment(sc, "inputTranscription"); !heard.empty()) user_buf.push_back(heard);
  if (auto it = msg.find("toolCall"); it != msg.end()) {
    // on_tool_call judges consent and noise by last_user, so the buffered words go first;
    // otherwise a yes that came just before the call would be missed.
    flush_user(lk);
    on_tool_call(*it, lk);
    return;
  }
  if (!sc) return;
  if (agent::truthy(sc->value("interrupted", json(false)))) {
    said_buf.clear();
    send({{"type", "interrupted"}});
  }
  if (auto it = sc->find("modelTurn"); it != sc->end() && it->is_object()) {
    flush_user(lk);
    if (auto parts = it->find("parts"); parts != it->end() && parts->is_array()) {
      for (const auto& part : *parts) {
        if (!part.is_object() || !part.contains("inlineData") || !part["inlineData"].is_object()) continue;
        const json& d = part["inlineData"];
        if (!d.contains("data") || !d["data"].is_string()) continue;
        auto bytes = base64::decode(d["data"].get<std::string>());
        if (bytes && !bytes->empty() && !drop_audio) send_audio(*bytes);
      }
    }
  }
  if (std::string out = fragment(sc, "outputTranscription"); !out.empty()) {
    flush_user(lk);
    said_buf.push_back(out);
  }
  if (agent::truthy(sc->value("turnComplete", json(false)))) {
    flush_user(lk);
    std::string said;
    for (const auto& f : said_buf) said += f;
    said = text::strip(said);
    said_buf.clear();
    drop_audio = false;
    if (!said.empty()) {
      _trace("SAID: " + text::cut(said, 300));
      send({{"type", "said"}, {"text", said}});
      RememberFn remember = remember_fn();
      if (remember && !last_user.empty()) {
        try {
          remember(last_user, said);
        } catch (const std::exception&) {
          // the work history is a nicety: the turn goes on
        }
      }
    }
    send({{"type", "turn_end"}});
  }
}

// ---- heard words and confirmations

void Bridge::flush_user(std::unique_lock<std::mutex>& lk) {
  // Fragments are joined as they come, with no spaces added: "send " and "it" give "send it". The
  // buffer is emptied before on_user_said, which may wait for a tool, so the same words are not
  // handled twice.
  std::string joined;
  for (const auto& f : user_buf) joined += f;
  user_buf.clear();
  std::string t = text::strip(joined);
  if (!t.empty()) on_user_said(t, lk);
}

// Takes one complete utterance, spoken or typed, with mu held: records it, shows it on the page,
// then settles the pending question as lapsed, refused, confirmed or unclear.
void Bridge::on_user_said(const std::string& t, std::unique_lock<std::mutex>& lk) {
  last_user = t;
  agent::_current.set("text", t);
  agent::_current.set("question", false);
  _trace("HEARD: " + text::cut(t, 300));
  send({{"type", "heard"}, {"text", t}});
  if (!pending) return;
  // A copy, because pending.reset() below destroys the original while its name, arguments and key
  // are still needed.
  Pending p = *pending;
  auto answer = yes_no(t);
  if (now() - p.at > PENDING_LIFE) {
    pending.reset();
    // A yes to a lapsed question must not leave the model thinking it was done.
    if (answer == std::optional<std::string>("yes")) note(EXPIRED);
    return;
  }
  if (answer == std::optional<std::string>("no")) {
    pending.reset();
    _trace("cancelled " + p.name);
    send({{"type", "tool"}, {"name", p.name}, {"result", "Cancelled -- nothing was sent."}});
    note("He said no. Nothing was done. Acknowledge in a few words.");
  } else if (answer == std::optional<std::string>("yes")) {
    pending.reset();
    execute_confirmed(p, lk);
  } else {
    // Neither yes nor no: the question stays open, and heard lets on_tool_call accept a repeat of
    // the same call if the words pass assent.
    pending->heard = true;
  }
}

// Runs an action after the yes. A slow tool goes straight to the background; another is waited for
// up to INLINE_BUDGET and, if it takes longer, is listed in running and left to finish_background.
void Bridge::execute_confirmed(const Pending& p, std::unique_lock<std::mutex>& lk) {
  if (SLOW_TOOLS.count(p.name)) {
    start_background(p.name, p.args, p.key);
    note(fmt::sprintf(YES_STARTED, p.name));
    return;
  }
  auto r = start_run(p.name, p.args);
  if (wait_run(r, INLINE_BUDGET.load(), lk)) {
    if (final_result(r->out)) done[p.key] = {now(), r->out.result};
    send({{"type", "tool"}, {"name", p.name}, {"result", r->out.result}});
    note("He said yes. Result: " + r->out.result + ". Tell him exactly this in one short line.");
    return;
  }
  running.emplace_back(p.name, std::make_pair(p.args, now()));
  // Captured below so that the bridge stays alive until the late result is in. This needs the
  // bridge to be owned by a shared_ptr.
  auto self = shared_from_this();
  std::string name = p.name, key = p.key;
  r->then = [self, name, key](const ToolRun& out) { self->finish_background(name, key, out); };
  note(fmt::sprintf(YES_STARTED, p.name));
}

// ---- tool calls

void Bridge::on_tool_call(const json& tool_call, std::unique_lock<std::mutex>& lk) {
  // Gives each call in the message one response and sends them together. A call is blocked,
  // answered from done, reported as still running, held for a yes, or run, checked in that order.
  send({{"type", "work"}, {"on", true}});
  double at = now();
  for (auto it = done.begin(); it != done.end();) {
    if (at - it->second.first >= DONE_LIFE) it = done.erase(it);
    else ++it;
  }
  json responses = json::array();
  const json* calls = nullptr;
  if (tool_call.is_object()) {
    if (auto it = tool_call.find("functionCalls"); it != tool_call.end() && it->is_array()) calls = &*it;
  }
  for (const json& call : calls ? *calls : json::array()) {
    std::string name = call.contains("name") ? str_of(call["name"]) : "";
    json given = call.contains("args") && call["args"].is_object() ? call["args"] : json::object();
    json args = fix_name(name, given, last_user);
    // Made after fix_name, so repeats that end up with the same name and arguments share one key
    // in done and pending.
    std::string key = call_key(name, args);
    std::string blocked;
    try {
      blocked = seams::phone_mode->tool_blocked(name);
    } catch (const std::exception&) {
      blocked.clear();
    }
    if (blocked.empty() && !READ_ONLY_TOOLS.count(name) && noise_heard(last_user)) {
      blocked = "IGNORED -- what was heard ('" + text::cut(last_user, 40) +
                "') is not his language; it was noise or your own voice. Nothing was done. Ask him in a few words to "
                "say it again.";
      _trace(fmt::sprintf("ignored %s on noise: %s", name, text::repr(text::cut(last_user, 60))));
    }
    std::string result;
    // Running tools are matched by name alone, whatever their arguments, while done is matched by
    // the key.
    bool is_running = std::any_of(running.begin(), running.end(), [&](const auto& r) { return r.first == name; });
    bool wants_yes = blocked.empty() && !done.count(key) && !is_running && needs_yes(name, args, last_user);
    if (!blocked.empty()) {
      result = blocked;
    } else if (auto d = done.find(key); d != done.end()) {
      result = "Already done a moment ago: " + d->second.second;
    } else if (is_running) {
      result = STILL_RUNNING;
    } else if (wants_yes && pending && pending->key == key && pending->heard && assent(last_user) &&
               at - pending->at < PENDING_LIFE) {
      // A repeated call counts as the yes if the user has spoken since the question and those
      // words pass assent. Without heard, words from before the question could be taken as the
      // answer to it.
      pending.reset();
      _trace("confirmed by repeat: " + name);
      if (SLOW_TOOLS.count(name)) {
        start_background(name, args, key);
        result = STARTED_CONFIRMED;
      } else {
        result = run_inline(name, args, key, lk);
      }
    } else if (wants_yes) {
      // There is one pending slot: a new question replaces an older one, which can then no longer
      // be confirmed.
      pending = Pending{name, args, key, at, false};
      result = NOT_DONE_YET;
      _trace(fmt::sprintf("waiting for yes: %s %s", name, text::cut(dump(args), 200)));
      send({{"type", "confirm"}, {"name", name}, {"args", args}});
    } else if (SLOW_TOOLS.count(name)) {
      start_background(name, args, key);
      result = STARTED_SLOW;
    } else {
      result = run_inline(name, args, key, lk);
    }
    responses.push_back({{"id", call.contains("id") ? call["id"] : json()},
                         {"name", name},
                         {"response", {{"result", result}}}});
  }
  if (!responses.empty()) {
    auto s = current();
    if (!s) throw Error("ConnectionClosedError", "no live session");
    s->send_tool_response(responses);
  }
  // Leaves the page's work sign on while background tools are still running.
  send({{"type", "work"}, {"on", !running.empty()}});
}

}  // namespace live
