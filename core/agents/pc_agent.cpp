// The PC screen agent: its scan of the window in front, the page socket, its planner and its
// entry, which hands the task to the shared step loop.
#include <atomic>
#include <chrono>

#include <fmt/format.h>

#include "base/print.h"
#include "base/pyprint.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agents/pc_agent.h"
#include "core/brains/brain_gemini.h"
#include "core/brains/brain_groq.h"
#include "base/trace.h"
#include "core/pc/pc.h"
#include "platform/desktop.h"
#include "settings/config.h"

namespace pc_agent {

const char* const SYSTEM =
    "You operate a Windows PC for the user by LOOKING at the screen, like a careful person. You get the goal, the "
    "window in front with its elements (ids), the other open windows, and what was already done. Reply with exactly "
    "ONE JSON object -- the single next step. Use only element ids from the list. If the needed app or site is not "
    "in front, open it (open_app / open_url) or switch to its window. To fill a box, type with its id. Prefer the "
    "KEYBOARD whenever you can -- it is faster and safer than clicking: in Calculator type '25*4' with enter:true "
    "(never click digit buttons one by one); in a form or search box, type into the box with enter:true. Prefer "
    "shortcuts (ctrl+s, ctrl+l). Never switch to the window that is already in front. If what you need is not in "
    "the list (pictures, games, canvas), use click_on with a short description -- that looks at a screenshot. Say "
    "done only when the screen SHOWS the goal is achieved. Never type a password, PIN, OTP or card number; never pay "
    "or buy; never delete files unless the goal says so. If something needed is unclear, ask.";

const char* const ACTIONS_HELP =
    "Actions (one per reply):\n"
    "{\"action\":\"open_app\",\"app\":\"notepad\"}\n"
    "{\"action\":\"open_url\",\"url\":\"https://www.google.com/search?q=...\"}\n"
    "{\"action\":\"switch\",\"window\":\"Excel\"}            (bring an already open window to the front)\n"
    "{\"action\":\"click\",\"id\":\"e3\"}\n"
    "{\"action\":\"click_on\",\"what\":\"the blue Save button\"}   (not in the list -- looks at the screen)\n"
    "{\"action\":\"type\",\"text\":\"hello\",\"id\":\"e5\",\"enter\":true}  (id = the box, or leave it out to type in "
    "the window in front; enter:true presses Enter after)\n"
    "{\"action\":\"press\",\"key\":\"enter\"}                (enter | tab | esc | ctrl+s | ctrl+l | alt+tab ...)\n"
    "{\"action\":\"scroll\",\"direction\":\"down\"}          (down | up)\n"
    "{\"action\":\"wait\",\"seconds\":2}\n"
    "{\"action\":\"ask\",\"question\":\"...\"}               (something needed is unclear)\n"
    "{\"action\":\"done\",\"message\":\"...\"}               (goal achieved, as seen on screen)\n"
    "{\"action\":\"fail\",\"reason\":\"...\"}";

const std::vector<std::string> HUD_TITLES = {"vantorix"};

// ---------------------------------------------------------------- scan

namespace {
std::atomic<int> page_port{0};
}  // namespace

void set_page_port(int port) { page_port.store(port); }

bool _is_hud(const std::optional<std::string>& title) {
  std::string t = text::lower(text::strip(title.value_or("")));
  if (t.empty()) return false;
  for (const auto& h : HUD_TITLES)
    if (t == h) return true;
  if (text::startswith(t, "vantorix -") || t.find("localhost:8000") != std::string::npos) return true;
  // The page's real address, when a browser shows it in the title.
  int port = page_port.load();
  if (port > 0)
    for (const char* host : {"127.0.0.1:", "localhost:"})
      if (t.find(host + std::to_string(port)) != std::string::npos) return true;
  return false;
}

std::vector<std::string> _windows() {
  std::vector<std::string> out;
  try {
    for (const platform::WindowInfo& w : platform::desktop()->windows()) {
      std::string t = text::strip(w.title);
      int width = w.right > w.left ? w.right - w.left : 1, height = w.bottom > w.top ? w.bottom - w.top : 1;
      if (t.empty() || _is_hud(t) || t == "Program Manager" || width <= 50 || height <= 50) continue;
      if (std::find(out.begin(), out.end(), t) != out.end()) continue;
      out.push_back(t);
      if (out.size() >= 15) break;
    }
  } catch (const std::exception&) {
    return {};
  }
  return out;
}

namespace {

// Page input tags and the accessibility edit control.
bool editable_kind(const std::string& kind) {
  std::string up = text::upper(kind);
  return up == "INPUT" || up == "TEXTAREA" || up == "SELECT" || kind == "50004";
}

}  // namespace

ScanElement _element(const screen::Item& it, int i) {
  std::string kind = it.kind, via = it.via;
  bool editable = editable_kind(kind);
  std::string type = editable ? "input" : it.tappable ? "button" : "text";
  return ScanElement{{"id", "e" + std::to_string(i)},
                     {"type", type},
                     {"text", text::cut(text::strip(it.text), 80)},
                     {"resource_id", ""},
                     {"kind", kind},
                     {"via", via},
                     {"x", it.x},
                     {"y", it.y},
                     {"clickable", it.tappable || editable},
                     {"editable", editable}};
}

ScreenScan scan() {
  std::string title = pc::front_window_title();
  std::string key = text::lower(text::strip(title));
  json others = json::array();
  for (const auto& w : _windows())
    if (text::lower(text::strip(w)) != key) others.push_back(w);
  ScreenScan sc = {{"target", "pc"},       {"app_package", text::cut(title, 60)},
                   {"app_name", title.empty() ? std::string("?") : title},
                   {"locked", false},      {"elements", json::array()},
                   {"windows", others},    {"cdp_ws", ""},
                   {"timestamp", vision_agent::_now()}};
  if (_is_hud(title)) {
    sc["screen_type"] = "assistant_window";
    sc["app_name"] = "VANTORIX (the assistant's own window -- do not touch it)";
    return sc;
  }
  std::vector<screen::Item> items = screen::read("pc");
  bool from_page = std::any_of(items.begin(), items.end(), [](const screen::Item& it) { return it.via == "cdp"; });
  bool browser_title = key.find("chrome") != std::string::npos || key.find("edge") != std::string::npos ||
                       key.find("firefox") != std::string::npos;
  sc["screen_type"] = from_page || browser_title ? "browser" : "app";
  if (from_page) sc["cdp_ws"] = _cdp_ws();
  // Classes first (editable, other clickable, the rest), reading order kept within a class; only
  // the elements kept are made into records.
  size_t n = std::min<size_t>(items.size(), 400);
  std::vector<std::pair<int, size_t>> order;
  order.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const screen::Item& it = items[i];
    order.emplace_back(editable_kind(it.kind) ? 0 : it.tappable ? 1 : 2, i);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (order.size() > static_cast<size_t>(MAX_ELEMENTS)) order.resize(MAX_ELEMENTS);
  std::vector<std::string> texts;
  json list = json::array();
  for (size_t k = 0; k < order.size(); ++k) {
    ScanElement e = _element(items[order[k].second], static_cast<int>(k));
    const std::string& t = e["text"].get_ref<const std::string&>();
    if (!t.empty()) texts.push_back(t);
    list.push_back(std::move(e));
  }
  sc["elements"] = std::move(list);
  sc["visible_text"] = text::join(texts, "\n");
  return sc;
}

std::string for_prompt(const ScreenScan& sc) {
  std::vector<std::string> wins;
  if (sc.contains("windows") && sc["windows"].is_array())
    for (const auto& w : sc["windows"]) {
      if (wins.size() >= 10) break;
      wins.push_back("'" + text::cut(pyprint::str(w), 40) + "'");
    }
  auto field = [&](const char* k) {
    return sc.contains(k) && agent::truthy(sc[k]) ? pyprint::str(sc[k]) : std::string("?");
  };
  return fmt::format("PC SCREEN NOW: window='{}' ({})\nOTHER OPEN WINDOWS: {}\nELEMENTS (id [type] 'text'):\n{}",
                     field("app_name"), field("screen_type"), wins.empty() ? "(none)" : text::join(wins, ", "),
                     screen::universal_scanner::for_prompt(sc, 70));
}

// ---------------------------------------------------------------- page socket

std::string _cdp_ws() {
  try {
    json tabs = screen::_cdp_tabs(screen::_pc_web_port());
    json pages = json::array();
    if (tabs.is_array())
      for (const auto& t : tabs)
        if (t.is_object() && t.value("type", json()) == "page" && text::startswith(pyprint::str(t.value("url", json(""))), "http"))
          pages.push_back(t);
    if (pages.empty()) return "";
    // The page of the window the screen read took its elements from.
    json tab = screen::_front_tab(pages, screen::pc_read_window());
    return tab.at("webSocketDebuggerUrl").get<std::string>();
  } catch (const std::exception&) {
    return "";
  }
}

bool _cdp_send(const std::string& ws_url, const std::vector<std::pair<std::string, json>>& calls) {
  pc::CdpLink link(ws_url, 10);
  try {
    long long n = 0;
    for (const auto& [method, params] : calls) {
      ++n;
      json reply = link.call(n, method, params, 8, "the page did not answer " + method + " in 8 s (timed out)");
      if (reply.contains("error") && agent::truthy(reply["error"]))
        throw std::runtime_error(text::cut(reply["error"].dump(), 120));
    }
  } catch (...) {
    link.close();
    throw;
  }
  link.close();
  return true;
}

// ---------------------------------------------------------------- planner and entry

std::string plan_llm(const std::string& prompt) {
  const config::Attributes& cfg = config::attrs();
  if (!cfg.GEMINI_KEYS.empty()) {
    try {
      brain_gemini::Client client(cfg.GEMINI_KEYS.front(), 20000);
      brain_gemini::Config ask;
      ask.system = SYSTEM;
      auto resp = client.generate(cfg.GEMINI_MODEL, json(prompt), ask);
      std::string txt = text::strip(resp.text.value_or(""));
      if (!txt.empty()) return txt;
    } catch (const std::exception& e) {
      print::tagged("pc agent: gemini nahi", print::python_form(e), 120);
    }
  }
  try {
    if (!brain_groq::available()) return "";
    return brain_groq::ask(SYSTEM, {{"user", prompt}}, {}, 1500).text;
  } catch (const std::exception& e) {
    print::tagged("pc agent: groq nahi", print::python_form(e), 120);
    return "";
  }
}

std::string run(const std::string& goal, const json& max_steps, const json& max_seconds, vision_agent::Planner brain,
                std::shared_ptr<vision_agent::Executor> executor, vision_agent::Scanner scanner) {
  json steps = agent::truthy(max_steps) ? max_steps : json(15);
  json secs = max_seconds.is_null() ? json(150.0) : max_seconds;
  auto ctx = std::make_shared<vision_agent::TaskContext>(goal, std::nullopt, "pc", steps, secs);
  ctx->brain = brain ? std::move(brain) : vision_agent::Planner(plan_llm);
  ctx->executor = executor ? std::move(executor) : std::make_shared<PcExecutor>();
  ctx->scanner = scanner ? std::move(scanner) : vision_agent::Scanner(scan);
  vision_agent::_clear_pending();
  if (ctx->goal.empty()) return "What should I do on the PC, sir?";
  trace::t("### PC AGENT: " + text::repr(text::cut(ctx->goal, 120)));
  std::string out = vision_agent::_loop(ctx);
  trace::t(fmt::format("### PC AGENT ({} steps, {:.0f}s): {}", ctx->steps_done(), ctx->elapsed(), text::cut(out, 140)));
  return out;
}

}  // namespace pc_agent
