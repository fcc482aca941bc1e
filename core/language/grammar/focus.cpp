// Which kind of device commands go to: the focus requests and the phone phrases.
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/language/grammar/grammar.h"

namespace agent {

const re::Pattern& DEV_PHONE_RE() {
  static const re::Pattern p(R"(\b(?:phone|phon|fone|fon|phn|mobile|mobail|mobil|android|cell)\b)",
                             re::I);
  return p;
}

const re::Pattern& DEV_PC_RE() {
  static const re::Pattern p(R"(\b(?:pc|computer|laptop|desktop|system|windows?)\b)", re::I);
  return p;
}

const re::Pattern& PC_WORD_RE() {
  static const re::Pattern p(R"(\b(?:pc|computer|laptop|desktop|system|windows?)\b)", re::I);
  return p;
}

// more, mood, moron and modon are how "mode" and "mode on" are often heard.
const re::Pattern& FOCUS_WORD_RE() {
  static const re::Pattern p(
      R"(\b(?:focus|dhyaan|dhyan|switch|shift|mode|mod|more|mood|moron|modon|sirf|only|keval)\b)",
      re::I);
  return p;
}

const re::Pattern& FOCUS_OFF_RE() {
  static const re::Pattern p(R"(\b(?:off|band|bandh|hata|hatao|disable|nikal)\b)", re::I);
  return p;
}

const re::Pattern& FOCUS_FILLER_RE() {
  static const re::Pattern p(
      R"(\b(?:focus|dhyaan|dhyan|switch|shift|kar|karo|kardo|karde|karna|kro|do|de|dena|rakho|rakh|le|lo|jao|ja|aao|aa|pe|par|pr|on|mein|me|main|ko|ka|ki|se|ab|abhi|hi|to|toh|off|band|bandh|chalu|start|stop|enable|disable|only|sirf|bas|kaam|work|please|plz|zara|jara|bhai|bhaiya|yaar|yar|ji|bro|vantorix)\b)",
      re::I);
  return p;
}

const re::Pattern& PHONE_AT_RE() {
  static const re::Pattern p(
      R"(\b(?:on|in|pe|par|pr|mein|me|main)\s+(?:the\s+)?)" + std::string(PHONE_W) + R"(\b|\b)" +
          std::string(PHONE_W) + R"(\s+(?:pe|par|pr|parvai|parhi|mein|me|main|on)\b(?:\s+hi\b)?)",
      re::I);
  return p;
}

std::optional<std::string> _focus_command(std::string_view low) {
  static const re::Pattern on_kar(R"(\bon\s*k(?:a)?r(?:o|do|de)?\b)");
  static const re::Pattern off_kar(R"(\boff\s*k(?:a)?r(?:o|do|de)?\b)");
  static const re::Pattern left_over(R"([a-z\u0900-\u097f])", re::I);

  // Without a device word there is nothing to focus on (the rewrites below never make one).
  if (!DEV_PHONE_RE().search(low) && !DEV_PC_RE().search(low)) return std::nullopt;
  std::string t = on_kar.sub("on", low);
  t = off_kar.sub("off", t);
  if (!FOCUS_WORD_RE().search(t)) return std::nullopt;
  bool phone = static_cast<bool>(DEV_PHONE_RE().search(t));
  bool pc = static_cast<bool>(DEV_PC_RE().search(t));
  if (phone == pc) return std::nullopt;
  // Only focus, device, filler and off words may make up the request.
  std::string rest = FOCUS_WORD_RE().sub(" ", t);
  rest = DEV_PHONE_RE().sub(" ", rest);
  rest = DEV_PC_RE().sub(" ", rest);
  rest = FOCUS_FILLER_RE().sub(" ", rest);
  rest = FOCUS_OFF_RE().sub(" ", rest);
  if (left_over.search(rest)) return std::nullopt;
  std::string kind = phone ? "phone" : "pc";
  // "phone mode off" means the PC, "pc mode off" the phone.
  if (FOCUS_OFF_RE().search(t)) kind = phone ? "pc" : "phone";
  return kind;
}

std::string _switch_focus(std::string_view kind) {
  auto reg = devices();
  json target = reg->target(kind);
  if (!truthy(target)) {
    json rows = json::array();
    try {
      json all = reg->list_all();
      json list = all.value(kind == "phone" ? "phones" : "pcs", json::array());
      if (list.is_array()) rows = list;
    } catch (const std::exception&) {
      // A failing device list is an empty one: the selection below still moves the focus.
    }
    target = "";
    if (rows.size() == 1) {
      const json& row = rows[0];
      target = row.is_object() ? row.value("id", json("")) : json("");
    }
  }
  return reg->select(kind, target);
}

bool _phone_focused(std::string_view low) {
  return !PC_WORD_RE().search(low) && phone_has_focus();
}

std::optional<std::string> _strip_phone_at(std::string_view low) {
  static const re::Pattern spaces(R"(\s+)");
  if (!PHONE_AT_RE().search(low)) return std::nullopt;
  std::string s = PHONE_AT_RE().sub(" ", low);
  return text::strip(spaces.sub(" ", s));
}

}  // namespace agent
