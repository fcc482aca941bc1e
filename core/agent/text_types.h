#pragma once
// Short names for the texts the seams between subsystems pass.
#include <optional>
#include <string>
#include <vector>

namespace agent {

using Text = std::string;
using MaybeText = std::optional<std::string>;
using Words = std::vector<std::string>;

}  // namespace agent
