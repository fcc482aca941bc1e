#pragma once
// The pure rules of live tool calls: the call key, the contact-name repair, the noise test, the
// final-result test, which calls wait for a yes, and how a short reply reads (yes, no, neither).
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace live {

inline constexpr double DONE_LIFE = 60.0;
inline constexpr double PENDING_LIFE = 90.0;

extern const std::set<std::string, std::less<>> READ_ONLY_TOOLS;
extern const std::set<std::string, std::less<>> SLOW_TOOLS;
extern const std::set<std::string, std::less<>> CONFIRM_TOOLS;
// Tool -> its contact argument, in table order.
extern const std::vector<std::pair<std::string, std::string>> NAME_KEYS;

// "name:" and the arguments as JSON with sorted keys (", " and ": " between), non-ASCII kept.
std::string call_key(const std::string& name, const json& args);

// The contact argument replaced by the fuller name heard before "ko", when the heard name
// holds the model's words and more; otherwise the arguments unchanged.
json fix_name(const std::string& tool, const json& args, const std::string& heard);
// Mostly letters of a script the user does not speak: noise, or the assistant's own voice.
bool noise_heard(const std::string& text);
// A finished action (not a question, an offer or a failure).
bool _final(const std::string& result);

// The call must wait for the user's yes. Reads the open contact offer for contact_pick.
bool needs_yes(const std::string& name, const json& args, const std::string& heard = "");
// "yes", "no" or no value.
std::optional<std::string> yes_no(const std::string& text);
// Agrees to the action: a yes, or the action named again.
bool assent(const std::string& text);
// The Devanagari dandas turned into spaces.
std::string _plain(const std::string& t);

}  // namespace live
