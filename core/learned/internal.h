#pragma once
// Helpers shared by the routine module's files.
#include <string>
#include <vector>

#include "core/learned/learned.h"

namespace learned {

// A value as text: none gives "", a text itself, anything else its printed form.
std::string _as_text(const json& v);

}  // namespace learned

namespace learned {

// The visible short texts of the page in the assistant's Chrome on that port (at most 200).
std::vector<std::string> _page_texts(int port);

}  // namespace learned
