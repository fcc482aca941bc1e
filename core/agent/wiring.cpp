#include "core/agent/wiring.h"

namespace wiring {

void Registry::tool(std::string_view name, agent::ToolFn fn) {
  if (!tools_.bind(name, std::move(fn)))
    throw UnknownName("no tool named '" + std::string(name) + "' to bind");
  std::lock_guard<std::mutex> g(mu_);
  bound_.emplace_back(name);
}

void Registry::probe(std::string component, std::string function, ProbeFn fn) {
  std::lock_guard<std::mutex> g(mu_);
  probes_[{std::move(component), std::move(function)}] = std::move(fn);
}

void Registry::warm(std::string what, std::function<void()> fn) {
  std::lock_guard<std::mutex> g(mu_);
  warm_.emplace_back(std::move(what), std::move(fn));
}

void Registry::live_declarations(std::function<std::pair<int, int>()> fn) {
  std::lock_guard<std::mutex> g(mu_);
  live_decl_ = std::move(fn);
}

ProbeFn Registry::probe_fn(const std::string& component, const std::string& function) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = probes_.find({component, function});
  return it == probes_.end() ? ProbeFn() : it->second;
}

std::vector<std::pair<std::string, std::function<void()>>> Registry::warm_ups() const {
  std::lock_guard<std::mutex> g(mu_);
  return warm_;
}

std::function<std::pair<int, int>()> Registry::live_declarations() const {
  std::lock_guard<std::mutex> g(mu_);
  return live_decl_;
}

std::vector<std::string> Registry::bound_tools() const {
  std::lock_guard<std::mutex> g(mu_);
  return bound_;
}

}  // namespace wiring
