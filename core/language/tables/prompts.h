#pragma once
// The system texts of work-mode and chat-mode model requests. Both are made once, on first
// use, from the assistant's name, the user's name and the creator switch as the settings held
// them at start, so a changed name reaches them at the next start.
#include <string>
#include <string_view>

namespace agent {

// The maker named when the user is not the creator.
inline constexpr std::string_view MAKER = "Quorvane";

// Work mode: the opening, the manner block and the work rules.
const std::string& SYSTEM();
// Chat mode: the chat opening, the same manner block and the chat closing.
const std::string& CHAT_SYSTEM();

// The same texts for given values (SYSTEM() and CHAT_SYSTEM() use the settings).
std::string build_system(std::string_view name, std::string_view user, bool is_creator);
std::string build_chat_system(std::string_view name, std::string_view user, bool is_creator);

// The templates with their {name}, {user} and {maker} places, and the one-pass fill: a value
// is never searched for places again, so braces in a name stay as they are.
std::string _work_template();
std::string _chat_template();
std::string _fill_prompt(std::string_view tmpl, std::string_view name, std::string_view user,
                         std::string_view maker);

}  // namespace agent
