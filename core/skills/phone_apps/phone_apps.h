#pragma once
// Phone apps and phone-mode routing: what a package is called and which spoken names it answers
// to, the target phone's app list and the companion app's labels, app names the user taught, the
// lookups from spoken names to installed apps and the numbered offer when an app is missing,
// playing a song in a phone music app, the phone-mode router with its parsers, learned routines
// at the router, and the guards on tool calls the model chose.
//
// Everything answers with one sentence to speak (or no value when a rule is not its own) and runs
// on its caller's thread.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/screen/screen.h"

namespace phone_apps {

using Words = std::vector<std::string>;
using Items = std::vector<screen::Item>;
using MaybeText = std::optional<std::string>;

// ---- labels and names
extern const Words PKG_SKIP;
Words _pkg_tokens(const std::string& pkg);
std::string _pkg_label(const std::string& pkg);
Words _pkg_names(const std::string& pkg);
double _name_ratio(const std::string& a, const std::string& b);
// The package of `packages` whose names fit the spoken name (exact: only an equal flat name).
MaybeText _pkg_for_spoken(const std::optional<std::string>& name, const Words& packages, bool exact = false);
// Lower case with every character other than a-z and 0-9 removed.
std::string _flat(const std::string& s);

// The rows of `rows` (the device list's phones) that a spoken phone name means best; empty when none.
json _phones_named(const std::string& name, const json& rows);

// ---- the target phone's app list and live labels
Words _phone_packages();
json _live_labels();
std::string _front_app_label();
// The companion app's phones and their app lists (tests replace them).
inline std::function<Words()> BRIDGE_IDS_FN;
inline std::function<json(const std::string& serial)> BRIDGE_APPS_FN;
void _reset_labels();

// ---- learned app names (learned_apps.json in the data folder)
std::string _learned_key(const std::optional<std::string>& spoken);
// A copy of the learned table (spoken key -> app label), loaded from the file once.
json _learned_apps();
void _learn_app(const std::optional<std::string>& spoken, const std::optional<std::string>& label);
// Forgets the table held in memory (tests; the next lookup reads the file again).
void _reset_learned();

// ---- finding a spoken app on the phone
std::string _phone_app_pkg(const std::optional<std::string>& name);
std::vector<std::pair<double, std::string>> _phone_app_near(const std::optional<std::string>& name);
MaybeText _phone_app_in(const std::optional<std::string>& low);
std::string _close_name(const std::optional<std::string>& low);

// ---- offering apps and the missing-app answer
Words _phone_app_options(const std::optional<std::string>& name, int n = 3);
std::string _phone_app_missing(const std::optional<std::string>& name, const std::string& verb = "open");

// ---- music in a phone app
struct MusicApp {
  std::string spoken;
  std::string app;
};
extern const std::vector<MusicApp> MUSIC_APPS;
std::optional<std::pair<std::string, std::string>> _parse_play_on_app(const std::optional<std::string>& low);
std::optional<screen::Item> _first_result_row(const Items& items, const std::string& query, int below_y = 0);
std::string phone_play_on(const std::string& query, const std::string& app = "spotify");
// Where the Spotify app's search link fails, the web player's search page.
inline constexpr const char* SPOTIFY_WEB = "https://open.spotify.com/search/";

// ---- phone-mode text tests
std::string _type_here_text(const std::optional<std::string>& orig);

// ---- device mode
std::string set_device_mode(const std::optional<std::string>& mode);

// ---- learned routines at the router
MaybeText _try_learned(const std::string& text);

// ---- the phone-mode router and its parsers
MaybeText _route_on_phone(const std::optional<std::string>& rest);
MaybeText _phone_scroll_or_type(const std::string& orig, const std::string& low);
std::pair<MaybeText, MaybeText> _parse_phone_search(const std::optional<std::string>& orig);
std::string _strip_where(const std::optional<std::string>& text, const std::string& recipe_name);
MaybeText _phone_call_or_search(const std::string& orig, const std::string& low);

// ---- tool-call guards
extern const Words ACTION_TOOLS;
extern const Words PC_ONLY_TOOLS;
extern const Words QUERY_TOOLS;
extern const Words GOAL_STOP;
std::string _tool_blocked(const std::string& name);
std::string _tool_invented(const std::string& name, const json& args);
// Whether at least half the query's words of 3 or more characters were heard in `said`.
bool _heard(const std::string& query, const std::string& said);

// ---- the skills the phone-mode steps run: a tool of TOOLS by its name, or one of the calling
// helpers "_call_on_phone" {who}, "_dial_on_phone" {name, number}, "_whatsapp_call_on_phone"
// {who, video} and "_phone_open_chat" {name, app}
std::string _skill(const std::string& name, const json& args = json::object());

// ---- test seams
// Stands in for every skill _skill runs (name, arguments) -> sentence.
inline std::function<std::string(const std::string& name, const json& args)> SKILL_FN;
// The phone's screen items and a tap on the target (the phone layer's own when unset).
inline std::function<Items()> ITEMS_FN;
inline std::function<void(int x, int y, const json& target)> TAP_FN;
// Opening an address on the target: (address, target) -> (device id, opened) per phone reached.
inline std::function<std::vector<std::pair<std::string, bool>>(const std::string& url, const json& target)> OPEN_URL_FN;
// The fixed waits of the play flow (they sleep only while the wait switch is on).
inline std::function<void(double)> SLEEP_FN;
void _wait(double seconds);

}  // namespace phone_apps
