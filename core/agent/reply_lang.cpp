#include "core/agent/reply_lang.h"

#include "settings/config.h"
#include "settings/kept.h"
#include "settings/paths.h"
#include "base/json_io.h"
#include "base/text.h"

namespace agent {

std::string _reply_lang() {
  try {
    json stored = kept::read_object(paths::memory("lang.json"));
    auto it = stored.find("reply");
    if (it == stored.end() || config::is_empty(*it)) return "english";
    std::string v = it->is_string() ? it->get<std::string>() : config::text_form(*it);
    return text::lower(v);
  } catch (const std::exception&) {
    return "english";
  }
}

void _set_reply_lang(std::string_view lang) {
  // Through a ".tmp" file: a write cut short in place would read back as English.
  json_io::write_atomic(paths::memory("lang.json"), json_io::dump_line(json{{"reply", std::string(lang)}}));
}

}  // namespace agent
