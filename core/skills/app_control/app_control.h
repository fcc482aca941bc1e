#pragma once
// App-control tools: which phone an action goes to and the which-phone question, chat-context
// tests, spoken site names and site opening, phone apps (open, close, list), the phone ad watch,
// phone count and inventory, phone typing, keys and scrolling, PC programs and thin PC tools.
//
// Every tool returns the one sentence to speak and runs on its caller's thread.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/agent/app_control_face.h"
#include "core/agent/done.h"
#include "core/pc/pc.h"
#include "core/screen/screen.h"

namespace app_control {

// A phone target: null for every connected phone, one device id as text, or a list of ids.
using Target = json;

// ---- phone choice
// `which`: a list of ids, a phone word, an all-word, a device id, "" or null.
Target _phone_target(const json& which);
// (device id, question): exactly one phone, or the which-phone question, or neither when no
// phone is connected. `resume` redoes the whole action once a phone is picked.
std::pair<std::optional<std::string>, std::optional<std::string>> _single_phone(
    const Target& target, const std::string& what = "this", std::function<std::string()> resume = nullptr);
bool _any_phone();
std::string _ask_which_phone(const std::string& what, std::function<std::string()> resume = nullptr,
                             const std::vector<std::string>& ids = {});
std::string phone_target();
std::string phone_choose();
std::string use_phone(const std::string& name);

// ---- chat context
bool _phone_front_is(const std::vector<std::string>& keys);
bool _in_chat_context();
bool _in_whatsapp_context();

// ---- sites
extern const std::vector<std::pair<std::string, std::string>> APP_SITES;
extern const std::vector<std::string> NO_SITE_APPS;
std::string _site_key(const std::optional<std::string>& name);
std::string _phone_site_for(const std::optional<std::string>& name);
std::string open_website(const std::string& site);
std::string pc_search_web(const std::string& query);
// Done when the address opened (on the phone, or in the PC's browser).
pc::Done _open_url(const std::string& url, const std::string& label);
// The same, with where it opened.
seams::UrlOpened _open_url_at(const std::string& url, const std::string& label);
std::string open_pc_app(const std::string& name);
std::string pc_list_apps(const std::string& filter = "");

// ---- phone apps
extern const std::vector<std::string> AD_APPS;
bool _is_video_app(const std::string& package);
std::string phone_open_app(const std::string& app, const std::string& which = "");
std::string phone_list_apps(const std::string& filter = "");
std::string phone_close_app(const std::string& app = "", const std::string& which = "");
std::string phone_ad_watch(const std::string& on = "on", const std::string& which = "");
void _phone_watch_on(const json& serial = "");
std::string phone_count();
std::string phone_inventory();
std::string phone_scroll(const std::string& direction = "down", const std::string& which = "");

// ---- typing and keys
// The items on the current phone's screen ([] when it cannot be read).
std::vector<screen::Item> _phone_items();
agent::Done phone_type_text(const std::string& text, const std::string& which = "");
std::string phone_press_key(const std::string& key, const std::string& which = "");
std::string type_into(const std::string& where, const std::string& text);
std::string whatsapp_clear_search();

// ---- PC programs
// What pc_open_app answered, and whether the name matched no program and nothing was offered.
struct PcApp {
  bool unknown = false;
  std::string said;
};
PcApp pc_open(const std::string& app);
std::string pc_open_app(const std::string& app);

// ---- test seams
// Waits of the tools (0.6 s re-checks, 1.3 s before bringing a program forward).
inline std::function<void(double)> SLEEP_FN;
void _sleep(double seconds);

}  // namespace app_control
