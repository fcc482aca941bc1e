#include "core/speech/persona.h"

#include "settings/paths.h"
#include "base/json_io.h"
#include "base/text.h"

namespace persona {
namespace {

bool known(const std::string& m) {
  for (const auto& [k, label] : MODES)
    if (k == m) return true;
  return false;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>> MODES = {
    {"assistant", "Assistant (professional)"},
    {"girlfriend", "Playful (girlfriend)"},
};

std::string mode() {
  try {
    json_io::json stored = json_io::read_object(paths::memory("persona.json"));
    auto it = stored.find("mode");
    if (it != stored.end() && it->is_string()) {
      std::string m = text::lower(it->get<std::string>());
      if (known(m)) return m;
    }
  } catch (...) {
  }
  return "assistant";
}

bool set_mode(std::string_view raw) {
  std::string m = text::lower(text::strip(raw));
  if (!known(m)) return false;
  json_io::write_atomic(paths::memory("persona.json"), json_io::dump_line(json_io::json{{"mode", m}}));
  return true;
}

std::string confirm(std::string_view m) {
  if (m == "girlfriend") return "Ohho, ab maza aayega! Playful mode on, jaan -- bolo, kya karun aapke liye?";
  return "Okay, back to my professional self, sir.";
}

}  // namespace persona
