#pragma once
// The language the assistant replies in, kept in lang.json of the memory folder as
// {"reply": language}.
#include <string>
#include <string_view>

namespace agent {

// The stored reply language, lower-cased; "english" when the file is missing, unreadable or
// holds no value. Read on every call; never throws.
std::string _reply_lang();

// Stores the reply language (a ".tmp" file renamed over the old one). Throws when it cannot be
// written; the old file then stays whole.
void _set_reply_lang(std::string_view lang);

}  // namespace agent
