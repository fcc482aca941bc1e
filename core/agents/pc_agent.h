#pragma once
// The PC screen agent: the window in front read into numbered elements (from the browser page
// over DevTools or from the accessibility tree), its planner, its executor with the keyboard,
// the mouse, the vision click and the page socket, and its own yes/no questions before closing
// keys and before Enter in a chat window.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/agents/agents.h"
#include "core/screen/screen.h"

namespace pc_agent {

using vision_agent::Element;
using vision_agent::Plan;
using vision_agent::Result;
using vision_agent::ScanElement;
using vision_agent::ScreenScan;

extern const char* const SYSTEM;
extern const char* const ACTIONS_HELP;
extern const std::vector<std::string> HUD_TITLES;
inline constexpr int MAX_ELEMENTS = 160;

// ---- scan
// The loopback port the assistant's own page is served on (0 while unknown): a browser window
// showing that address is the assistant's own window. The program sets it once it has the port.
void set_page_port(int port);
bool _is_hud(const std::optional<std::string>& title);
std::vector<std::string> _windows();
ScanElement _element(const screen::Item& it, int i);
ScreenScan scan();
std::string for_prompt(const ScreenScan& sc);

// ---- page socket
std::string _cdp_ws();
// One connection; each command is sent only after the reply to the one before. Throws on a
// failed connection, an error reply, or a command unanswered by its 8 s deadline.
bool _cdp_send(const std::string& ws_url, const std::vector<std::pair<std::string, json>>& calls);

// ---- planner and entry
std::string plan_llm(const std::string& prompt);
std::string run(const std::string& goal, const json& max_steps = nullptr, const json& max_seconds = nullptr,
                vision_agent::Planner brain = nullptr, std::shared_ptr<vision_agent::Executor> executor = nullptr,
                vision_agent::Scanner scanner = nullptr);

// ---- executor
// Closing keys (the whole normalised key); close words, chat windows and send words searched anywhere.
const re::Pattern& RISKY_KEYS_RE();
const re::Pattern& CLOSE_WORDS_RE();
const re::Pattern& CHAT_WIN_RE();
const re::Pattern& SEND_WORDS_RE();
class PcExecutor : public vision_agent::StepExecutor, public vision_agent::Confirmer {
 public:
  Result execute(const ScreenScan& sc, const Plan& plan, const Element& el) override;
  std::string confirm_text(const std::string& goal, const ScreenScan& sc, const Plan& plan,
                           const Element& el) override;

  Result open_app(const std::string& name);
  Result open_url(const std::string& url);
  Result switch_(const std::string& name);
  Result click(const ScanElement& el, const ScreenScan& sc);
  Result click_on(const std::string& what);
  Result type(const std::string& text, const Element& el, const ScreenScan& sc);
  Result press(const std::string& key);
  Result scroll(const std::string& direction);
};

}  // namespace pc_agent
