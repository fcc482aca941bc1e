#pragma once
// Azure OpenAI as the last backup chat model: one chat deployment of the user's resource.
// Settings are read afresh on every call; nothing is kept between calls.
#include <functional>
#include <string>
#include <vector>

#include "base/http.h"
#include "core/brains/contract.h"

namespace brain_azure {

using brains::Answer;
using brains::ToolSpec;
using brains::Turn;

// Every request goes through this hook; tests replace it.
inline brains::SendFn SEND_FN = http::send;

std::string _endpoint();
std::string _key();
std::string model();
std::string _version();
bool available();
std::string _url();

Answer ask(std::string_view system, const std::vector<Turn>& turns, const std::vector<ToolSpec>& tool_specs = {},
           int max_tokens = 700);

}  // namespace brain_azure
