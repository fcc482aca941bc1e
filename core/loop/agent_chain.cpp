// The model chain: Groq first, Gemini over every key with its retries, the backups; one Gemini
// call with its tool calls, tool calls written as text, token counts and the back-end turn.
#include <fmt/printf.h>

#include <exception>
#include <mutex>
#include <set>

#include "base/print.h"
#include "base/pyprint.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/loop/agent.h"
#include "core/agent/frame.h"
#include "core/loop/loop_internal.h"
#include "core/language/tables/prompts.h"
#include "core/agent/phone_apps_face.h"
#include "core/agent/tables/tools.h"
#include "core/brains/brain_azure.h"
#include "core/brains/brain_bedrock.h"
#include "core/brains/brain_groq.h"
#include "base/trace.h"
#include "settings/config.h"

namespace agent {
namespace {

constexpr double BUDGET = 30.0;
constexpr const char* BUSY = "I am busy at the moment, sir. Please try in a minute.";
constexpr const char* NOT_UNDERSTOOD = "I did not understand that. Please try again.";
constexpr const char* SAY_ONCE_MORE = "I did not complete that, sir. Please say it once more.";

thread_local const std::atomic<bool>* t_stop = nullptr;


json as_turns(const json& contents) {
  if (contents.is_array()) return contents;
  return json::array({turn_of("user", contents.is_string() ? contents.get<std::string>() : contents.dump())});
}

// Python's int() of a usage value; no value when it cannot be one.
std::optional<long long> whole(const json& v) {
  if (v.is_null()) return 0;
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_integer() || v.is_number_unsigned()) return v.get<long long>();
  if (v.is_number_float()) return static_cast<long long>(v.get<double>());
  if (v.is_string()) {
    std::string s = text::strip(v.get<std::string>());
    if (s.empty()) return 0;
    char* end = nullptr;
    long long n = std::strtoll(s.c_str(), &end, 10);
    if (end && *end == '\0') return n;
  }
  return std::nullopt;
}

std::mutex g_tokens_mu;
TokenTotals g_tokens;

const std::set<std::string>& textcall_ok() {
  static const std::set<std::string> ok = {
      "close_app",       "close_youtube",  "next_song",        "open_website",     "pc_focus_window", "pc_open_app",
      "pc_press",        "phone_close_all", "phone_close_app", "phone_end_call",   "phone_find_contact",
      "phone_list_apps", "phone_open_app", "phone_press_key",  "phone_search",     "youtube_options", "youtube_pick"};
  return ok;
}

const re::Pattern& TEXTCALL_RE() {
  static const re::Pattern p(R"(^\s*(?P<name>[a-z_][a-z0-9_]*)\s*\(\s*(?P<args>[^()]*?)\s*\)\s*$)", re::I);
  return p;
}

const re::Pattern& TEXTARG_RE() {
  static const re::Pattern p(R"re((?P<k>[a-z_][a-z0-9_]*)\s*[:=]\s*(?:"(?P<d>[^"]*)"|'(?P<s>[^']*)'|(?P<b>[^,]+)))re",
                             re::I);
  return p;
}

}  // namespace

void warm_chain_patterns() {
  (void)TEXTCALL_RE();
  (void)TEXTARG_RE();
}

StopScope::StopScope(const std::atomic<bool>& flag) : prev_(t_stop) { t_stop = &flag; }
StopScope::~StopScope() { t_stop = prev_; }
bool StopScope::raised() { return t_stop && t_stop->load(); }

// ---------------------------------------------------------------- tool descriptions

std::vector<brains::ToolSpec> _tool_specs() {
  std::vector<brains::ToolSpec> out;
  for (const Tool& t : TOOLS) {
    brains::ToolSpec s{t.name, t.first_line(), json::object()};
    for (const ToolParam& p : t.params) s.parameters[p.name] = p.name;
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<brain_gemini::Declaration> _declarations() {
  std::vector<brain_gemini::Declaration> out;
  for (const Tool& t : TOOLS) {
    brain_gemini::Declaration d{t.name, text::strip(t.description), {}};
    if (d.description.empty()) d.description = t.name;
    for (const ToolParam& p : t.params) {
      const char* type = p.kind == ParamKind::Int ? "INTEGER" : p.kind == ParamKind::Bool ? "BOOLEAN" : "STRING";
      d.params.push_back({p.name, type, p.required()});
    }
    out.push_back(std::move(d));
  }
  return out;
}

namespace {
// The tool table's rows are fixed from the start of the program, so what the models are told of
// them is made once.
const std::vector<brain_gemini::Declaration>& kept_declarations() {
  static const std::vector<brain_gemini::Declaration> d = _declarations();
  return d;
}
const std::vector<brains::ToolSpec>& kept_tool_specs() {
  static const std::vector<brains::ToolSpec> s = _tool_specs();
  return s;
}
}  // namespace

GeminiConfig Agent::work_config() {
  GeminiConfig cfg;
  cfg.system = SYSTEM() + _situation();
  cfg.system_fixed = SYSTEM().size();
  cfg.tools = kept_declarations();
  return cfg;
}

// ---------------------------------------------------------------- trace and arguments

void _trace_tool(const std::string& name, const json& args, const std::string& out) {
  _current.set("tool_ran", true);
  try {
    if (!trace::on()) return;
    std::vector<std::string> shown;
    if (args.is_object())
      for (auto it = args.begin(); it != args.end(); ++it)
        shown.push_back(it.key() + "=" + pyprint::repr(pyprint::from_json(*it)));
    std::string result = text::replace(text::replace(text::replace(out, "\r\n", " "), "\n", " "), "\r", " ");
    trace::t("### TOOL " + name + "(" + text::cut(text::join(shown, ", "), 160) + ") -> " + text::cut(result, 160));
  } catch (const std::exception&) {
  }
}

json _clean_args(std::string_view tool, const json& args) {
  json out = json::object();
  if (!args.is_object() || args.empty()) return out;
  const Tool* t = TOOLS.find(tool);
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (it.key().empty()) continue;
    if (t) {
      bool known = false;
      for (const ToolParam& p : t->params) known = known || p.name == it.key();
      if (!known) continue;
    }
    out[it.key()] = *it;
  }
  return out;
}

// ---------------------------------------------------------------- token accounting

void _count_tokens(const GeminiResponse& resp, const json* contents) {
  try {
    const json& u = resp.usage;
    auto in = whole(u.is_object() && u.contains("prompt_token_count") ? u["prompt_token_count"] : json());
    auto out = whole(u.is_object() && u.contains("candidates_token_count") ? u["candidates_token_count"] : json());
    if (!in || !out) return;
    bool audio = false;
    if (contents && contents->is_array()) {
      for (const json& turn : *contents) {
        if (!turn.is_object() || !turn.contains("parts") || !turn["parts"].is_array()) continue;
        for (const json& p : turn["parts"])
          if (p.is_object() && p.contains("inline_data")) audio = true;
      }
    }
    TokenTotals now;
    {
      std::lock_guard<std::mutex> g(g_tokens_mu);
      g_tokens.calls += 1;
      g_tokens.in += *in;
      g_tokens.out += *out;
      if (audio) {
        g_tokens.audio_calls += 1;
        g_tokens.audio_in += *in;
        g_tokens.audio_out += *out;
      }
      now = g_tokens;
    }
    if (trace::on())
      trace::t(fmt::sprintf("### TOKENS %s in=%d out=%d | session %d calls in=%d out=%d (audio %d calls in=%d out=%d)",
                            audio ? "audio" : "text", *in, *out, now.calls, now.in, now.out, now.audio_calls,
                            now.audio_in, now.audio_out));
  } catch (const std::exception&) {
  }
}

TokenTotals _tokens() {
  std::lock_guard<std::mutex> g(g_tokens_mu);
  return g_tokens;
}

namespace {
// Runs the tool calls of one model answer in order. A blocked or invented call gets its refusal,
// a stop raised meanwhile ends the run, and a failed call gets the sentence `failed` makes of it.
template <class Calls, class ArgsOf, class Failed>
std::vector<std::string> run_calls(const Calls& calls, ArgsOf args_of, Failed failed) {
  std::vector<std::string> out;
  for (const auto& call : calls) {
    if (!TOOLS.find(call.name)) continue;
    if (StopScope::raised()) break;
    json args = args_of(call);
    std::string refusal = seams::phone_mode->tool_blocked(call.name);
    if (refusal.empty()) refusal = seams::phone_mode->tool_invented(call.name, args);
    if (!refusal.empty()) {
      _trace_tool(call.name, args, "BLOCKED: " + refusal);
      out.push_back(refusal);
      continue;
    }
    try {
      std::string r = TOOLS.call(call.name, args);
      _trace_tool(call.name, args, r);
      out.push_back(r);
    } catch (const std::exception& e) {
      std::string desc = print::describe(e);
      _trace_tool(call.name, args, "FAILED: " + text::cut(desc, 120));
      out.push_back(failed(call.name, e, desc));
    }
  }
  return out;
}
}  // namespace

// ---------------------------------------------------------------- one Gemini call

std::string Agent::call_once(const GeminiClient& client, const json& contents, const GeminiConfig& cfg) {
  if (!trace::on()) return call_model(client, contents, cfg);
  return trace::call_shown("Agent._call_once", shown_call({"<GeminiClient>", contents.dump(), "<GeminiConfig>"}),
                           [&] { return call_model(client, contents, cfg); });
}

std::string Agent::call_model(const GeminiClient& client, const json& contents, const GeminiConfig& cfg) {
  GeminiResponse resp = client.generate(config::attrs().GEMINI_MODEL, contents, cfg);
  _count_tokens(resp, &contents);
  std::vector<std::string> out = run_calls(
      resp.calls, [](const auto& call) { return call.args.value_or(json::object()); },
      [](const std::string& name, const std::exception& e, const std::string& desc) -> std::string {
        print::tagged("tool " + name + " failed", desc, 300);
        std::string low = text::lower(e.what());
        if (text::contains(low, "deadline") || text::contains(low, "timeout") || text::contains(low, "504"))
          return "That did not finish in time, sir. Please try again.";
        if (text::contains(low, "quota") || text::contains(low, "429") || text::contains(low, "resource_exhausted"))
          return BUSY;
        return "That did not work, sir. Please try again.";
      });
  if (!out.empty()) return text::join(out, "  ");
  if (StopScope::raised() && !resp.calls.empty()) return STOPPED;
  return _guard_plain(plain(resp), !cfg.tools.empty());
}

// ---------------------------------------------------------------- tool calls written as text

std::string Agent::plain(const GeminiResponse& answer) {
  const re::Pattern& call_re = TEXTCALL_RE();
  const re::Pattern& arg_re = TEXTARG_RE();
  std::string t = text::strip(answer.text.value_or(""));
  auto m = call_re.match(t);
  if (!m) return t;
  std::string name = m->group("name");
  if (!TOOLS.find(name)) return t;
  if (!textcall_ok().count(name)) {
    print::tagged("tool-call as text, not safe to guess", t, 120);
    return SAY_ONCE_MORE;
  }
  json kw = json::object();
  for (const re::Match& a : arg_re.finditer(m->group("args"))) {
    std::string v;
    if (a.has("d")) v = a.group("d");
    else if (a.has("s")) v = a.group("s");
    else v = text::strip(text::strip(a.group("b")), "\"'");
    kw[a.group("k")] = v;
  }
  try {
    print::tagged("tool-call came back as text, running it", t, 120);
    std::string refusal = seams::phone_mode->tool_blocked(name);
    if (!refusal.empty()) return refusal;
    if (StopScope::raised()) return STOPPED;
    std::string r = TOOLS.call(name, kw);
    _trace_tool(name + " (as text)", kw, r);
    return r;
  } catch (const std::exception& e) {
    print::line("[text tool-call failed] " + name + " " + text::cut(print::redact(print::describe(e)), 200));
    return SAY_ONCE_MORE;
  }
}

// ---------------------------------------------------------------- the other back-ends

namespace {
template <class Quota>
bool is_a(const std::exception& e) {
  return dynamic_cast<const Quota*>(&e) != nullptr;
}
}  // namespace

Backend _groq_backend() {
  return Backend{"Groq",
                 [] { return brain_groq::available(); },
                 [](std::string_view sys, const std::vector<brains::Turn>& turns,
                    const std::vector<brains::ToolSpec>& specs) { return brain_groq::ask(sys, turns, specs); },
                 [] { return brain_groq::model(); },
                 is_a<brains::QuotaError>,
                 [](std::string_view d) { return brain_groq::limit_kind(d); }};
}

std::vector<Backend> _backups() {
  if (BACKUPS_FN) return BACKUPS_FN();
  return {Backend{"Bedrock",
                  [] { return brain_bedrock::available(); },
                  [](std::string_view sys, const std::vector<brains::Turn>& turns,
                     const std::vector<brains::ToolSpec>& specs) { return brain_bedrock::ask(sys, turns, specs); },
                  [] { return brain_bedrock::model(); },
                  is_a<brains::QuotaError>,
                  {}},
          Backend{"Azure",
                  [] { return brain_azure::available(); },
                  [](std::string_view sys, const std::vector<brains::Turn>& turns,
                     const std::vector<brains::ToolSpec>& specs) { return brain_azure::ask(sys, turns, specs); },
                  [] { return brain_azure::model(); },
                  is_a<brains::QuotaError>,
                  {}}};
}

std::string _ask_backup(const Backend& mod, const json& turns, const std::optional<std::string>& system,
                        const std::optional<std::vector<brains::ToolSpec>>& tool_specs) {
  std::vector<brains::Turn> reduced;
  if (turns.is_array()) {
    for (const json& turn : turns) {
      if (!turn.is_object() || !turn.contains("parts") || !turn["parts"].is_array() || turn["parts"].empty()) continue;
      const json& first = turn["parts"][0];
      if (!first.is_object() || !first.contains("text") || !first["text"].is_string()) continue;
      std::string t = first["text"].get<std::string>();
      if (t.empty()) continue;
      std::string role = turn.contains("role") && turn["role"].is_string() ? turn["role"].get<std::string>() : "user";
      reduced.push_back({role, t});
    }
  }
  std::string sys = system ? *system : SYSTEM() + _situation();
  brains::Answer a = mod.ask(sys, reduced, tool_specs ? *tool_specs : kept_tool_specs());

  std::vector<std::string> out = run_calls(
      a.calls, [](const auto& call) { return _clean_args(call.name, call.args); },
      [](const std::string& name, const std::exception&, const std::string& desc) -> std::string {
        print::line("[backup tool " + name + "] " + text::cut(print::redact(desc), 160));
        return "That did not work, sir.";
      });
  if (!out.empty()) return text::join(out, "  ");
  if (StopScope::raised() && !a.calls.empty()) return STOPPED;
  return _guard_plain(a.text, !tool_specs || !tool_specs->empty());
}

// ---------------------------------------------------------------- the chain

std::string Agent::run_chain(const json& contents, const std::optional<GeminiConfig>& cfg, std::atomic<bool>& stop) {
  if (!trace::on()) return run_model(contents, cfg, stop);
  return trace::call_shown("Agent._run", shown_call({contents.dump(), cfg ? "<chat>" : "None"}),
                           [&] { return run_model(contents, cfg, stop); });
}

std::string Agent::run_model(const json& contents, const std::optional<GeminiConfig>& cfg, std::atomic<bool>& stop) {
  StopScope scope(stop);
  std::optional<Backend> groq = GROQ_BACKEND_FN ? GROQ_BACKEND_FN() : std::optional<Backend>(_groq_backend());
  std::optional<std::string> c_sys;
  std::optional<std::vector<brains::ToolSpec>> c_tools;
  if (cfg) {
    c_sys = cfg->system;
    c_tools = std::vector<brains::ToolSpec>{};
  }

  NetVerdict v = _net_verdict();
  if (!v.ok && now_seconds() - v.at < 60.0 && !_net_ok()) return std::string(NET_DOWN);

  if (groq && groq->available() && !stop.load()) {
    try {
      std::string r = _ask_backup(*groq, as_turns(contents), c_sys, c_tools);
      if (!r.empty()) return r;
    } catch (const std::exception& e) {
      if (groq->is_quota && groq->is_quota(e)) {
        std::string kind = groq->limit_kind ? groq->limit_kind(e.what()) : "";
        if (kind.empty()) kind = "limit";
        _note(fmt::sprintf("groq %s limit reached -- %s", kind, text::cut(e.what(), 160)));
      } else {
        std::string desc = print::describe(e);
        _note("groq primary failed: " + text::cut(desc, 150));
        if (_net_failed(desc)) return std::string(NET_DOWN);
      }
    }
  }

  GeminiConfig gcfg = cfg ? *cfg : work_config();
  double started = loop_now();
  std::optional<std::string> last;
  // A stop raised before the first attempt is honoured at once.
  if (stop.load()) return STOPPED;
  for (const auto& client : clients()) {
    if (!client) continue;
    for (int attempt = 0; attempt < 4; ++attempt) {
      try {
        return call_once(*client, contents, gcfg);
      } catch (const std::exception& e) {
        last = e.what();
        if (stop.load()) return STOPPED;
        if (_net_failed(print::describe(e))) return std::string(NET_DOWN);
        double spent = loop_now() - started;
        bool retryable = is_quota_error(*last) || is_timeout(*last) || is_busy(*last);
        if (retryable && attempt < 3 && spent < BUDGET) {
          loop_sleep(is_timeout(*last) ? 0.5 : 1.2 * (attempt + 1));
          continue;
        }
        break;
      }
    }
    if (!(last && is_quota_error(*last))) break;
  }

  if (last && !last->empty() && (is_quota_error(*last) || is_timeout(*last) || is_busy(*last))) {
    json turns = as_turns(contents);
    std::vector<Backend> brains;
    if (groq) brains.push_back(*groq);
    for (auto& b : _backups()) brains.push_back(std::move(b));
    int tried = 0;
    std::vector<std::string> dry;
    for (const Backend& mod : brains) {
      bool avail = false;
      try {
        avail = mod.available && mod.available();
      } catch (const std::exception&) {
        avail = false;
      }
      if (!avail) continue;
      ++tried;
      try {
        std::string r = _ask_backup(mod, turns, c_sys, c_tools);
        if (!r.empty()) {
          _note(fmt::sprintf("Gemini could not do it -> %s (%s)", mod.label, mod.model ? mod.model() : ""));
          return r;
        }
      } catch (const std::exception& e) {
        if (mod.is_quota && mod.is_quota(e))
          dry.push_back(mod.label);
        else
          _note(fmt::sprintf("%s fallback failed: %s", text::lower(mod.label), text::cut(print::describe(e), 150)));
      }
    }
    if (tried > 0 && static_cast<int>(dry.size()) == tried && is_quota_error(*last))
      return "Every model is out of quota for today, sir -- Gemini, " + text::join(dry, " and ") +
             ". WhatsApp by number still works.";
    if (is_quota_error(*last)) return BUSY;
  }
  if (last && !last->empty() && is_timeout(*last)) return "No response in time, sir. Please try again.";
  if (last && !last->empty() && is_busy(*last)) return "The server is busy, sir. Please try in a minute.";
  return NOT_UNDERSTOOD;
}

}  // namespace agent
