#pragma once
// Whether an action went through, beside the sentence that tells the user so. Callers decide
// on `done`, never on the words of `said`.
#include <string>

namespace agent {

struct Done {
  bool done = false;
  std::string said;
  bool operator==(const Done&) const = default;
};

}  // namespace agent
