/*
 * Sets up and tears down the application around faked clouds for one test. start() prepares the
 * data folder, settings and loop hooks but makes no server; the first request goes through srv(),
 * which reloads the settings and builds it, so variables set in between still count. Tool names
 * gather in one list that stop() unbinds.
 */
#include "tests/testing/assistant.h"

#include <filesystem>

#include "core/loop/agent.h"
#include "core/agent/frame.h"
#include "core/brains/brain_groq.h"
#include "base/testing/trace_log.h"
#include "settings/paths.h"

namespace e2e::testing {

void Assistant::start(const Options& o) {
  data_dir();
  ::trace::testing::fresh(paths::data("trace.log"));
  if (o.test_mode) settings_.fresh();
  else settings_.fresh({"VANTORIX_TEST"});
  if (o.gemini_key) settings_.env("GEMINI_API_KEY", *o.gemini_key);
  settings_.env("GEMINI_BASE_URL", gem.base());
  settings_.env("GROQ_BASE_URL", groq.base());
  agent::NET_PROBE_FN = [] { return true; };
  agent::SLEEP_FN = [](double) {};
  agent::_set_net_verdict({true, 0.0});
  brain_groq::_set_unsure(std::nullopt);
  started_ = true;
}

void Assistant::start() { start(Options{}); }

void Assistant::stop() {
  // The destructor calls stop() again after a fixture's TearDown, and this flag makes that second
  // call do nothing.
  if (!started_) return;
  started_ = false;
  // Must precede the resets below, or a running request could call an empty hook or lose its tool.
  server_.reset();  // no request is running past here
  agent::NET_PROBE_FN = nullptr;
  agent::SLEEP_FN = nullptr;
  for (const auto& name : bound_) agent::TOOLS.unbind(name);
  bound_.clear();
  settings_.restore();
}

TestServer& Assistant::srv() {
  if (!server_) {
    settings_.reload();
    server_ = std::make_unique<TestServer>();
  }
  return *server_;
}

void Assistant::bind(const std::string& name, agent::ToolFn fn) {
  agent::TOOLS.bind(name, std::move(fn));
  bound_.push_back(name);
}

void Assistant::unbind_at_stop(const std::vector<std::string>& names) {
  // Records names only; the tools themselves were bound elsewhere.
  bound_.insert(bound_.end(), names.begin(), names.end());
}

json Assistant::command(const std::string& text) { return post_command(json{{"text", text}}); }

json Assistant::post_command(const json& body) { return srv().post("/api/command", body.dump()).json(); }

std::string Assistant::reply(const std::string& text) { return command(text)["reply"].get<std::string>(); }

json Assistant::transcribe(const std::string& wav, const std::string& query) {
  return srv().request("POST", "/api/transcribe" + query, wav, {{"Content-Type", "application/octet-stream"}}).json();
}

std::vector<std::string> Assistant::trace() const { return ::trace::testing::lines(); }

}  // namespace e2e::testing
