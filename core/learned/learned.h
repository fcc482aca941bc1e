#pragma once
// Routines the user taught by doing a task once: the routine book in learned.json, teaching
// with slots, matching a spoken command to a routine by the words of its name, replay on the
// PC, a phone or the web page of the assistant's Chrome, and turning a routine taught for one
// person into one that takes any name.
//
// The book is one mapping shared by the command turn, the server's workers and the teaching
// panel's replay thread; its load-change-save sequences are serialised here by one lock.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/screen/screen.h"

namespace learned {

// ---- seams (tests put stand-ins here; empty: the real thing)
inline std::function<void(double)> SLEEP_FN;
// One reading of a screen: (where, serial, window) -> items.
inline std::function<std::vector<screen::Item>(const std::string&, const std::string&, const std::string&)> READ_FN;
// A web step in the page of the assistant's Chrome: (port, by, value, "tap" or "type", text) -> (ok, why).
inline std::function<std::pair<bool, std::string>(int, const std::string&, const std::string&, const std::string&,
                                                  const std::string&)>
    WEB_ACT_FN;
// Navigation of that page: (port, address, wait seconds); throws when no page can be driven.
inline std::function<void(int, const std::string&, double)> WEB_GOTO_FN;
// The short visible texts of that page: port -> texts; throws when the page cannot be read.
inline std::function<std::vector<std::string>(int)> PAGE_TEXTS_FN;
void _sleep(double seconds);

// ---- the routine book
// learned.json in the data folder, fixed at first use.
const std::filesystem::path& PATH();
// Points the book at another file and forgets the book held (tests).
void _use_file_for_tests(const std::filesystem::path& path);
// The live book, read again only when the file's modification time changed. Callers that
// change it hold _hold() across _load, the change and _save.
json& _load();
void _save(bool allow_empty = false);
std::unique_lock<std::recursive_mutex> _hold();
// name -> {"runs", "ok", "steps", "slots"}, in book order.
json recipes();
std::string forget(const std::string& name);
std::vector<std::string> slots_of(const std::string& name);
std::string where_of(const std::string& name);
void _tally(const std::string& name, bool ok);

// ---- teaching
// The text with each demonstrated value (longest first, at least 2 characters once trimmed,
// any case, also inside longer words) replaced by its slot's marker "{slot}".
std::string _slotify(const json& text, const json& values);
// The text with the marker of each slot in `values` replaced by its value.
std::string _fill(const json& text, const json& values);

class Recorder {
 public:
  explicit Recorder(std::string name, std::string where = "pc", const json& values = nullptr, std::string app = "");
  Recorder& step(const std::string& do_, const json& find = nullptr, const json& value = "", const json& note = "",
                 bool commit = false);
  // Stores the routine: "Learned '%s' (%d steps).", or "" when no step was recorded.
  std::string save();

  std::string name;
  std::string where;
  std::string app;
  json values = json::object();
  json steps = json::array();
};
Recorder record(std::string name, std::string where = "pc", const json& values = nullptr, std::string app = "");

// ---- matching a spoken command
// Lower-cased words of a text: runs of letters, numerals and "_".
std::vector<std::string> _word_list(const std::string& text);
std::set<std::string> _expand(const std::set<std::string>& words);
// (routine name, hits) of the routine whose name words the command covers best, with at least
// `floor` of them heard; (none, 0) otherwise.
std::pair<std::optional<std::string>, int> match(const std::string& text, int floor = 2);

// ---- finding a recorded element again
bool _match(const screen::Item& item, const json& find, const json& values);
std::optional<screen::Item> _find(const json& find, const json& values, const std::string& where,
                                  const std::string& serial, const std::string& window, int tries = 5,
                                  double gap = 1.0);

// ---- replay actions
void _open_app(const std::string& app, const std::string& where, const std::string& serial);
void _type(const std::string& text, const std::string& where, const std::string& serial);
void _press(const std::string& key, const std::string& where, const std::string& serial);
// The DevTools port of the assistant's Chrome (setting pc_cdp_port, 9333).
int _web_port();

// ---- the web page of the assistant's Chrome (found by pc::cdp_web_tab)
void web_goto(int port, const std::string& url, double wait = 3.0);
// One recorded web step: locator kind ("id", "name", "aria", "placeholder", "role", "css",
// "text") and value, "tap" or "type" -> (ok, why).
// `exact`: the value was filled from a slot, so only an element whose text is that value counts
// ("Ram" never taps "Ramesh").
std::pair<bool, std::string> web_act(int port, const std::string& by, const std::string& val,
                                     const std::string& what = "tap", const std::string& text = "",
                                     bool exact = false);

// ---- replay
// (ok, steps done). A missing person on a web page leaves near names in last_options().
std::pair<bool, int> play(const std::string& name, const json& values = nullptr, const std::string& serial = "",
                          const std::string& window = "", bool dry = false);
// The replay on the phone target as the router and the skills hold it: one id, or a list of them
// of which the first is driven.
std::pair<bool, int> play_on(const std::string& name, const json& values, const json& target);
// {name, step, values, options} of the last replay that found near names; {} otherwise.
json last_options();
void clear_last_options();
// Page texts that share the first three folded characters of `wanted` (at most `limit`).
std::vector<std::string> _near_names(const json& wanted, const json& values = nullptr, int limit = 6);

// ---- the person in a routine, and any name
std::vector<std::string> _words(const json& s);
std::string _longest_common(const json& a, const json& b);
std::string find_person(const json& steps);
std::string make_flexible(const std::string& name, const std::string& slot = "kisko");

}  // namespace learned
