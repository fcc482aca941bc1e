#pragma once
// What the live model is told: the system instruction, the function declarations of every tool
// (the command tool first), and the start-up greeting.
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace live {

// The fixed instruction, made once from the user name and the creator flag.
const std::string& SYSTEM();
// The instruction built from parts (the start-up values of the settings).
std::string _system_text(const std::string& name, bool creator);
// SYSTEM, then the persona note and the situation block of the moment.
std::string system_prompt();

// The command tool's description for the model.
extern const char* const VANTORIX_COMMAND_DESCRIPTION;
// Python's inspect.cleandoc: the common indentation of the lines after the first removed,
// the first line left-stripped, blank lines at both ends dropped.
std::string cleandoc(std::string_view doc);
// vantorix_command, then one declaration per tool of the table, in order.
json tool_declarations();
// (declarations, of which with an empty description).
std::pair<int, int> declaration_counts();

// The greeting text for a local time and whether a phone is connected.
std::string intro_text(const std::tm& now, bool phones);
std::string _welcome();

}  // namespace live
