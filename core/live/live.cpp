#include "core/live/live.h"

#include <mutex>
#include <utility>

#include "base/text.h"
#include "core/live/bridge.h"

namespace live {
namespace {

std::mutex g_active_mu;
std::shared_ptr<Bridge> g_active;  // the conversation of the newest page
std::mutex g_hooks_mu;

}  // namespace

void set_hooks(AgentFn a, RememberFn r) {
  std::lock_guard<std::mutex> g(g_hooks_mu);
  AGENT_FN = std::move(a);
  REMEMBER_FN = std::move(r);
}

AgentFn agent_fn() {
  std::lock_guard<std::mutex> g(g_hooks_mu);
  return AGENT_FN;
}

RememberFn remember_fn() {
  std::lock_guard<std::mutex> g(g_hooks_mu);
  return REMEMBER_FN;
}

std::string _why(std::string_view error) {
  std::string low = text::lower(error);
  auto has = [&](const char* s) { return low.find(s) != std::string::npos; };
  if (has("quota") || has("resource_exhausted") || has("429") || (has("rate") && has("limit")))
    return "Live voice is out of free quota for now -- tap WORK to continue.";
  if (has("not found") || has("404") || has("not supported"))
    return "Live voice model is not available on this key -- tap WORK to continue.";
  if (has("getaddrinfo") || has("timed out") || has("connect"))
    return "Could not reach Live voice (internet?) -- tap WORK to continue.";
  return "Live voice stopped (" + text::cut(error, 80) + ") -- tap WORK to continue.";
}

void serve(std::shared_ptr<Socket> ws) {
  if (!ws) return;
  std::shared_ptr<Bridge> older;
  {
    std::lock_guard<std::mutex> g(g_active_mu);
    older = g_active;
  }
  if (older) {
    older->end();
    older->close_session();
  }
  std::shared_ptr<Bridge> b;
  try {
    b = std::make_shared<Bridge>(ws);
  } catch (const std::exception& e) {
    _trace("bridge crashed: " + printed(e));
    return;
  }
  {
    std::lock_guard<std::mutex> g(g_active_mu);
    g_active = b;
  }
  try {
    b->run();
  } catch (const std::exception& e) {
    _trace("bridge crashed: " + printed(e));
    b->send({{"type", "fallback"}, {"why", _why(printed(e))}});
  } catch (...) {
    _trace("bridge crashed: RuntimeError('unknown failure')");
  }
  b->close_session();
  std::lock_guard<std::mutex> g(g_active_mu);
  if (g_active == b) g_active.reset();
}

}  // namespace live
