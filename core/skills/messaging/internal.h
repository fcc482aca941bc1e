#pragma once
// What the files of this directory share among themselves.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/screen/screen.h"

namespace messaging {

// A failure the way replies quote it: its kind and its quoted message, "RuntimeError('...')".
std::string _printed(const std::exception& e);

// The pause of a screen flow: `seconds` while the frame's SEND_WAIT is on, none while it is off.
void _screen_wait(double seconds);
// A pause that is always made.
void _pause(double seconds);

// The Send button of a chat app: by its id's tail or by its text.
bool _is_send_button(const screen::Item& it);

// The best phone contact for a chunk of an utterance.
struct ScoredContact {
  double score = 0.0;
  std::string name;
};
std::optional<ScoredContact> _phone_best(std::string_view name);
// The phone contacts' matcher in its place (tests, the benchmark).
inline std::function<std::optional<ScoredContact>(std::string_view name)> PHONE_BEST_FN;

// The phone target for no particular words: null, one id or a list of ids.
nlohmann::ordered_json _target();
// The id the screen reader and front-app query take for a target ("" for the default phone).
std::string _serial_of(const nlohmann::ordered_json& target);

}  // namespace messaging

namespace messaging {

// (device id, which-phone question) for an action on one phone: the app-control tools' choice.
std::pair<std::optional<std::string>, std::optional<std::string>> _one_phone(
    const nlohmann::ordered_json& target, const std::string& what, std::function<std::string()> resume);

}  // namespace messaging
