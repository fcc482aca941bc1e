#include "core/live/live.h"

#include <mutex>
#include <utility>
#include <nlohmann/json.hpp>

#include "base/text.h"

namespace live {
namespace {

std::mutex g_mu;
std::shared_ptr<Socket> g_active;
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
  std::shared_ptr<Socket> older;
  {
    std::lock_guard<std::mutex> g(g_mu);
    older = std::exchange(g_active, ws);
  }
  if (older) {
    try {
      older->close(1000, "");
    } catch (...) {
      // the older socket has gone already: nothing left to close
    }
  }
  // The model session is not in this build: the page is told to carry on in work mode.
  try {
    ws->send_text(nlohmann::json{{"type", "fallback"}, {"why", _why("the live model is not in this build")}}.dump());
    ws->close(1000, "");
  } catch (...) {
    // the page went away first: nobody left to tell
  }
  std::lock_guard<std::mutex> g(g_mu);
  if (g_active == ws) g_active.reset();
}

}  // namespace live
