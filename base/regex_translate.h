#pragma once
// A Python pattern in the form PCRE2 reads the same way.
#include <string>
#include <string_view>
#include <vector>

namespace re::detail {

// What the pattern scan learns besides the translated text.
struct Scan {
  std::string out;
  std::vector<int> parent;  // index = group number - 1
};

// Rewrites the few Python pattern constructs that PCRE2 reads differently, and records how the
// capturing groups nest (for lastindex).
Scan translate(std::string_view p, bool verbose);

}  // namespace re::detail
