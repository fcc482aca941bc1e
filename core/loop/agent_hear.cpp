// Speech-to-text (Groq first, the second ear, Gemini's two speech models over every key), the
// recognition vocabulary and the audio brain.
#include <fmt/printf.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <thread>

#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/loop/agent.h"
#include "core/agent/contacts_face.h"
#include "core/agent/frame.h"
#include "core/loop/loop_internal.h"
#include "core/agent/neighbours.h"
#include "core/agent/repair_face.h"
#include "core/brains/brain_groq.h"
#include "base/trace.h"
#include "settings/config.h"

namespace agent {
namespace {

constexpr std::size_t MIN_WAV = 8000;
constexpr std::size_t VOCAB_MAX = 60;
constexpr std::size_t VOCAB_ENTRY_MAX = 40;

std::atomic<double> g_gem_busy_until{0.0};

struct SecondEarTimeout : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string as_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
  return config::text_form(v);
}


std::string main_key() { return config::attrs().GEMINI_API_KEY.value_or(""); }

}  // namespace

void _set_audio_pause_until(double until) { g_gem_busy_until.store(until); }

// ---------------------------------------------------------------- vocabulary

std::vector<std::string> Agent::vocabulary() {
  std::vector<std::string> raw;
  try {
    for (const auto& w : seams::repair->live_vocab()) raw.push_back(w);
  } catch (const std::exception& e) {
    print::tagged("vocabulary", "live words: " + print::describe(e), 120);
  }
  try {
    for (const auto& [key, value] : contacts()->book()) raw.push_back(value);
    for (const auto& k : seams::contacts->kin_names()) raw.push_back(k);
  } catch (const std::exception& e) {
    print::tagged("vocabulary", "contacts: " + print::describe(e), 120);
  }
  try {
    json sites = config::get("sites");
    if (sites.is_array())
      for (const json& s : sites) raw.push_back(as_text(s));
    json manual = config::get("contacts");
    if (manual.is_object())
      for (auto it = manual.begin(); it != manual.end(); ++it) raw.push_back(it.key());
    json words = config::get("stt_words");
    if (words.is_array()) {
      for (const json& w : words) raw.push_back(as_text(w));
    } else {
      for (const char* w : {"WhatsApp", "YouTube", "Instagram", "Facebook", "Chrome", "Notepad", "Telegram", "Spotify",
                            "Gmail"})
        raw.push_back(w);
    }
  } catch (const std::exception& e) {
    print::tagged("vocabulary", "settings: " + print::describe(e), 120);
  }
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& r : raw) {
    std::string t = text::strip(r);
    if (t.empty() || text::len(t) > VOCAB_ENTRY_MAX) continue;
    std::string low = text::lower(t);
    if (!seen.insert(low).second) continue;
    out.push_back(t);
    if (out.size() == VOCAB_MAX) break;
  }
  return out;
}

// ---------------------------------------------------------------- transcription

std::shared_ptr<const GeminiClient> Agent::stt_client() {
  std::lock_guard<std::mutex> g(mu_);
  if (stt_) return stt_;
  try {
    stt_ = std::make_shared<const GeminiClient>(main_key(), 40000);
  } catch (const std::exception& e) {
    print::tagged("stt client", print::describe(e), 120);
    stt_.reset();
  }
  return stt_;
}

std::string Agent::transcribe(const std::string& wav) { return hear(wav).text; }

Agent::Heard Agent::hear(const std::string& wav) {
  if (HEAR_FN) return HEAR_FN(wav);
  return hear_all(wav);
}

Agent::Heard Agent::hear_all(const std::string& wav) {
  if (wav.size() < MIN_WAV) return {"", "", "", last_stt()};
  std::uint64_t seq = keep_wav(wav);
  std::vector<std::string> vocab = vocabulary();

  try {
    if (brain_groq::available()) {
      brain_groq::_set_raw({});
      std::string heard = brain_groq::hear(wav, vocab);
      brain_groq::Raw raw = brain_groq::last_raw();
      set_last_stt("groq " + brain_groq::stt_model());
      std::string second = second_ear(wav, vocab, heard);
      std::string result = second.empty() ? heard : second;
      note_heard(seq, result);
      return {result, raw.text, raw.lang, last_stt()};
    }
  } catch (const std::exception& e) {
    print::tagged("transcribe groq", print::describe(e), 140);
  }

  if (!stt_client()) return {"", "", "", last_stt()};
  json prompt = {{"text", seams::repair->gemini_stt_prompt(vocab)}};
  json contents =
      json::array({{{"role", "user"}, {"parts", json::array({brain_gemini::audio_part(wav), std::move(prompt)})}}});
  bool quota_hit = false;
  const auto& a = config::attrs();
  for (const std::string& model : {a.GEMINI_STT_MODEL, a.GEMINI_STT_FALLBACK}) {
    for (const auto& client : clients()) {
      if (!client) continue;
      try {
        GeminiResponse r = client->generate(model, contents);
        set_last_stt("gemini " + model);
        std::string t = text::strip(text::strip(text::strip(r.text.value_or("")), "\""));
        note_heard(seq, t);
        return {t, "", "", last_stt()};
      } catch (const std::exception& e) {
        if (is_quota_error(e.what())) quota_hit = true;
        print::tagged("transcribe " + model, print::describe(e), 140);
      }
    }
  }
  return {quota_hit ? "__QUOTA__" : "", "", "", last_stt()};
}

// ---------------------------------------------------------------- the second ear

std::string Agent::second_ear(const std::string& wav, const std::vector<std::string>& vocab, const std::string& heard) {
  try {
    json on = config::get("second_ear");
    if (on.is_boolean() && !on.get<bool>()) return "";
    json unsure = json::object();
    try {
      if (auto u = brain_groq::last_unsure()) {
        unsure = json{{"logprob", u->logprob}, {"no_speech", u->no_speech}, {"floor", u->floor},
                      {"quiet", u->quiet},     {"text", u->text}};
        if (u->why) unsure["why"] = *u->why;
      }
    } catch (const std::exception&) {
      unsure = json::object();
    }
    if (!seams::repair->wants_second_ear(heard, unsure, vocab)) return "";

    std::function<std::string(const std::string&, const std::vector<std::string>&)> recogniser = SECOND_EAR_FN;
    if (!recogniser) {
      const char* t = std::getenv("VANTORIX_TEST");
      if (t && std::string(t) == "1") return "";
      recogniser = [this](const std::string& w, const std::vector<std::string>& v) { return gemini_second(w, v); };
    }
    double t0 = loop_now();
    std::string why;
    std::string raw;
    try {
      raw = recogniser(wav, vocab);
    } catch (const std::exception& e) {
      raw.clear();
      why = "error " + text::cut(print::describe(e), 80);
    }
    std::string got = seams::repair->clean_second(raw, vocab);
    bool use = !got.empty() && seams::repair->second_fits(heard, got);
    if (!use && why.empty()) {
      std::string r = text::strip(raw);
      if (r.empty()) why = "gemini heard nothing";
      else if (got.empty()) why = "gemini " + text::repr(text::cut(r, 60)) + " not usable";
      else why = "gemini " + text::repr(text::cut(got, 60)) + " too different";
    }
    if (trace::on())
      trace::t(fmt::sprintf("    ### SECOND EAR (%.1fs): groq %s -> %s", loop_now() - t0, text::repr(text::cut(heard, 80)),
                            use ? "gemini " + text::repr(text::cut(got, 80)) : "kept groq (" + why + ")"));
    if (!use) return "";
    set_last_stt("groq+gemini (2nd ear)");
    return got;
  } catch (const std::exception& e) {
    print::tagged("second ear", print::describe(e), 120);
    return "";
  }
}

std::string Agent::gemini_second(const std::string& wav, const std::vector<std::string>& vocab) {
  std::shared_ptr<const GeminiClient> client;
  {
    std::lock_guard<std::mutex> g(mu_);
    if (!ear2_ && !ear2_failed_) {
      try {
        ear2_ = std::make_shared<const GeminiClient>(main_key(), 12000);
      } catch (const std::exception& e) {
        print::tagged("second ear client", print::describe(e), 120);
        ear2_failed_ = true;
      }
    }
    client = ear2_;
  }
  if (!client) return "";
  std::string model = config::get_str("second_ear_model", "gemini-flash-lite-latest");

  double wait = 3.0;
  json w = config::get("second_ear_wait");
  if (w.is_number()) {
    wait = w.get<double>();
  } else if (w.is_string() && !text::strip(w.get<std::string>()).empty()) {
    std::string s = text::strip(w.get<std::string>());
    char* end = nullptr;
    wait = std::strtod(s.c_str(), &end);
    if (!end || *end != '\0') throw std::invalid_argument("could not convert string to float: " + text::repr(s));
  }
  if (wait <= 0) wait = 3.0;

  struct Box {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::string text;
    std::exception_ptr err;
  };
  auto box = std::make_shared<Box>();
  json prompt = {{"text", seams::repair->gemini_stt_prompt(vocab)}};
  json contents =
      json::array({{{"role", "user"}, {"parts", json::array({brain_gemini::audio_part(wav), std::move(prompt)})}}});
  // The request runs on its own thread; an answer later than the wait is dropped with its box.
  std::thread([box, client, model, contents] {
    std::string text;
    std::exception_ptr err;
    try {
      text = client->generate(model, contents).text.value_or("");
    } catch (...) {
      err = std::current_exception();
    }
    std::lock_guard<std::mutex> g(box->mu);
    box->text = std::move(text);
    box->err = err;
    box->done = true;
    box->cv.notify_all();
  }).detach();

  std::unique_lock<std::mutex> lk(box->mu);
  if (!box->cv.wait_for(lk, std::chrono::duration<double>(wait), [&] { return box->done; }))
    throw SecondEarTimeout(fmt::sprintf("second ear took longer than %.0fs", wait));
  if (box->err) std::rethrow_exception(box->err);
  return box->text;
}

// ---------------------------------------------------------------- the audio brain

std::optional<std::string> Agent::run_audio(const std::string& wav) {
  static const re::Pattern overload(R"(\b(?:503|504|UNAVAILABLE|DEADLINE_EXCEEDED|overloaded|high demand)\b)", re::I);
  if (wav.empty()) return std::nullopt;
  std::vector<std::shared_ptr<const GeminiClient>> list;
  for (const auto& c : clients())
    if (c) list.push_back(c);
  if (list.empty()) return std::nullopt;
  if (loop_now() < g_gem_busy_until.load()) return std::nullopt;

  std::vector<std::string> vocab = vocabulary();
  if (vocab.size() > 25) vocab.resize(25);
  std::string hint =
      "The audio is one Hinglish command. These names are spelled like this -- contacts, apps and websites mixed: " +
      text::join(vocab, ", ") +
      ". Use the EXACT spelling if you HEAR one of them. This is NOT a list of people to message, and NOT a list of "
      "things to open -- do nothing unless the user actually asked for it.";

  GeminiConfig cfg;
  json contents = json::array();
  try {
    cfg = work_config();
    auto pairs = work();
    std::size_t from = pairs.size() > 5 ? pairs.size() - 5 : 0;
    for (std::size_t i = from; i < pairs.size(); ++i) {
      contents.push_back(turn_of("user", text::cut(pairs[i].first, 300)));
      contents.push_back(turn_of("model", text::cut(pairs[i].second, 300)));
    }
    contents.push_back(
        json{{"role", "user"}, {"parts", json::array({{{"text", hint}}, brain_gemini::audio_part(wav)})}});
  } catch (const std::exception& e) {
    _note("could not build the audio request: " + text::cut(print::describe(e), 120));
    return std::nullopt;
  }

  StopScope scope(stop_work_);
  for (const auto& client : list) {
    try {
      std::string r = call_once(*client, contents, cfg);
      if (r.empty()) continue;
      _note("sent the audio straight to the model -- got a reply");
      return r;
    } catch (const std::exception& e) {
      _note("audio brain fail: " + text::cut(print::describe(e), 140));
      if (overload.search(e.what())) {
        g_gem_busy_until.store(loop_now() + 120.0);
        _note("gemini is overloaded -- audio brain off for 2 minutes");
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace agent
