// The reply guard of a model's text answer and the situation block of the work prompt.
#include <exception>

#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/loop/agent.h"
#include "core/agent/agents_face.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/loop/loop_internal.h"
#include "core/agent/messaging_face.h"
#include "core/agent/neighbours.h"
#include "core/agent/repair_face.h"
#include "core/agent/tables/tools.h"
#include "core/agent/web_face.h"
#include "core/language/tables/words.h"
#include "core/pc/pc.h"
#include "settings/config.h"

namespace agent {
namespace {

constexpr const char* NOT_CAUGHT = "I did not catch that, sir. Please say it again.";

const re::Pattern& BARE_ACK_RE() {
  static const re::Pattern p(
      R"(^\W*(?:done|ok|okay|sure|alright|got it|noted|understood|ho gaya|hogaya|theek hai|thik hai|kar diya|kar diya hai)\W*(?:sir|ji|boss)?\W*$)",
      re::I);
  return p;
}
const re::Pattern& MODE_CLAIM_RE() {
  static const re::Pattern p(
      R"(^\W*(?:(?:switching|switched|turning|turned)\s+)?(?:to\s+)?(?P<dev>phone|pc|desktop|computer)\s*mode\s*(?:is\s+)?(?:now\s+)?(?P<st>on|off|enabled|disabled|activated)\b)",
      re::I);
  return p;
}
const re::Pattern& ACTION_CLAIM_RE() {
  static const re::Pattern p(
      R"(^\W*(?:(?:ok|okay|sure|alright|yes|done)\W+)?(?:i(?:'m| am| have|'ve)\s+)?(?:now\s+)?(?:connecting|connected|opening|opened|closing|closed|sending|sent|calling|playing|searching|starting|started|launching|launched|typing|typed|scrolling|scrolled|recording|deleting|deleted|downloading|installing|installed|tapping|tapped)\b)",
      re::I);
  return p;
}
const re::Pattern& REFUSAL_RE() {
  static const re::Pattern p(
      R"(\b(?:i\s+(?:can(?:no|')t|cannot|am\s+(?:unable|not\s+able)|don'?t\s+have\s+(?:a|the|any)\s+(?:tool|way|ability|option|access))|not\s+able\s+to|unable\s+to|no\s+tool\s+(?:for|to))\b)",
      re::I);
  return p;
}
const re::Pattern& DO_VERB_RE() {
  static const re::Pattern p(
      R"(\b(?:khol\w*|open|kar|karo|kardo|karde|kr|kro|likh\w*|type|click|daba\w*|chala\w*|chalu|set|change|badal\w*|install|download|bana\w*|create|make|save|copy|paste|start|shuru|bhar\w*|fill|select|chun\w*|turn|enable|disable|on|off)\b)",
      re::I);
  return p;
}
const re::Pattern& NOT_AGENT_RE() {
  static const re::Pattern p(R"(\b(?:message|msg|bhej\w*|send|call|whatsapp|pay|payment|paise|password|otp)\b)", re::I);
  return p;
}

std::string current_text() { return _current.get_str("text"); }

}  // namespace

const re::Pattern& MONEYISH_RE() {
  static const re::Pattern p(
      R"(₹|\brs\.?\s?\d|\brupees?\b|\binr\b|\$\s?\d|\bper\s+(?:gram|10\s*grams?|litre|liter|kg|ounce)\b|°\s?c\b|\bdegrees?\b)",
      re::I);
  return p;
}

void warm_loop_patterns() {
  for (const re::Pattern& (*p)() : {BARE_ACK_RE, MODE_CLAIM_RE, ACTION_CLAIM_RE, REFUSAL_RE, DO_VERB_RE, NOT_AGENT_RE,
                                     MONEYISH_RE})
    (void)p();
  warm_chain_patterns();
}

bool _agent_should_try(const std::string& said, const std::string& reply) {
  std::string t = text::strip(said);
  if (t.empty()) return false;
  if (!REFUSAL_RE().search(reply)) return false;
  if (!DO_VERB_RE().search(t)) return false;
  if (NOT_AGENT_RE().search(t)) return false;
  if (_current.get_bool("question")) return false;
  return text::split(t).size() >= 2;
}

std::optional<std::string> _vision_fallback() {
  try {
    if (!config::attrs().VISION_AUTO_FALLBACK) return std::nullopt;
    if (devices()->focus() != "phone" || _target_dev() != "phone") return std::nullopt;
    json dev = seams::app_control->phone_target("");
    if (!dev.is_string() || dev.get<std::string>().empty()) return std::nullopt;
    return seams::screen_agents->vision_fallback(current_text(), dev.get<std::string>());
  } catch (const std::exception& e) {
    print::tagged("vision fallback nahi chala", print::describe(e), 120);
    return std::nullopt;
  }
}

std::string _guard_plain(const std::string& text_in, bool work) {
  std::string t = text::strip(text_in);
  if (work) {
    if (t.empty() || BARE_ACK_RE().match(t)) {
      auto seen = _vision_fallback();
      if (seen && !seen->empty()) return *seen;
      return NOT_CAUGHT;
    }
    auto no_tool = [] { return !_current.get_bool("tool_ran"); };
    if (no_tool()) {
      if (auto m = MODE_CLAIM_RE().match(t)) {
        std::string dev = text::lower(m->group("dev"));
        std::string st = text::lower(m->group("st"));
        std::string kind = dev == "phone" ? "phone" : "pc";
        if (st == "off" || st == "disabled") kind = kind == "phone" ? "pc" : "phone";
        try {
          return _switch_focus(kind);
        } catch (const std::exception& e) {
          print::tagged("focus switch failed", print::describe(e), 120);
        }
      }
    }
    if (no_tool()) {
      static const re::Pattern digit(R"(\d)");
      static const re::Pattern phone(R"(\b(?:phone|phones|device|devices)\b)", re::I);
      static const re::Pattern connected(R"(\b(?:connected|count)\b)", re::I);
      if (digit.search(t) && phone.search(t) && connected.search(t)) {
        try {
          return TOOLS.call("phone_count", json::object());
        } catch (const std::exception&) {
        }
      }
    }
    if (no_tool() && ACTION_CLAIM_RE().match(t)) return NOT_CAUGHT;
    if (no_tool() && _agent_should_try(current_text(), t)) {
      try {
        return TOOLS.call("pc_task", json{{"goal", current_text()}});
      } catch (const std::exception& e) {
        print::tagged("pc agent guard failed", print::describe(e), 120);
      }
    }
    if (no_tool() && MONEYISH_RE().search(t) && WEB_TOPIC_RE().search(current_text())) {
      try {
        return TOOLS.call("web_answer", json{{"question", current_text()}});
      } catch (const std::exception& e) {
        print::line("[web] guard failed: " + text::cut(print::redact(print::describe(e)), 120));
      }
    }
  }
  return t.empty() ? "Done, sir." : t;
}

// ---------------------------------------------------------------- the situation block

std::string _prompt_safe(std::string_view in, std::size_t cap) {
  std::u32string out;
  for (char32_t c : text::to_u32(in)) {
    if (c == U'\n' || c == U'\r' || c == U'\t') {
      out.push_back(U' ');
      continue;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029) continue;
    // Quotes of the text itself cannot close the quotes the prompt puts around it.
    if (c == U'\'') c = 0x2019;
    if (c == U'"') c = 0x201D;
    out.push_back(c);
  }
  return text::cut(text::normalize_spaces(text::to_utf8(out)), cap);
}

std::string _device_line() {
  try {
    if (devices()->focus() != "phone") return "";
    json target = devices()->target("phone");
    std::string who;
    if (target.is_null() || (target.is_string() && target.get<std::string>().empty())) {
      who = "ALL connected phones";
    } else if (target.is_array()) {
      who = std::to_string(target.size()) + " chosen phones";
    } else {
      std::string id = target.is_string() ? target.get<std::string>() : target.dump();
      std::string label = devices()->label_of("phone", id);
      who = label.empty() ? "the chosen phone" : _prompt_safe(label, 60);
    }
    return "\n\nPHONE MODE IS ON -- the user is working on " + who +
           ", not on this computer. Use the phone_* tools (phone_open_app, phone_close_app, phone_list_apps, "
           "phone_find_contact, phone_press_key, phone_type_text, phone_scroll). 'yahan likh X' / 'type X' means "
           "phone_type_text(X). Do NOT use pc_open_app, open_website, close_app or any other PC tool unless the user "
           "names the PC/computer/laptop. If the job cannot be done on the phone, SAY SO -- never do it on the "
           "computer instead.";
  } catch (const std::exception&) {
    return "";
  }
}

std::string _situation_core() {
  std::vector<std::string> facts;
  std::string title;
  try {
    title = pc::front_window_title();
  } catch (const std::exception&) {
    title.clear();
  }
  if (!title.empty()) facts.push_back("the window in FRONT is '" + _prompt_safe(title, 70) + "'");
  std::string app = _prompt_safe(_last_app.get_str("name"), 60);
  if (!app.empty())
    facts.push_back("you last opened '" + app + "'" + (_last_app.get_str("where") == "phone" ? " on the PHONE" : ""));
  std::optional<std::string> list;
  try {
    list = _latest_question();
  } catch (const std::exception&) {
    list.reset();
  }
  if (list)
    facts.push_back("you have just asked the user to pick a NUMBER from a list (" + *list +
                    ") -- a bare number is that answer, NOT a new request; do not search again");
  std::string contact = _prompt_safe(_last_contact.get_str("name"), 60);
  if (!contact.empty()) facts.push_back("the chat you last opened is '" + contact + "'");
  std::string messenger;
  try {
    messenger = _prompt_safe(seams::messaging->front_messenger(), 30);
  } catch (const std::exception&) {
    messenger.clear();
  }
  if (!messenger.empty() && messenger != "whatsapp")
    facts.push_back("a " + messenger + " conversation is open IN FRONT -- send there, do NOT open WhatsApp");
  if (_current.get_bool("question"))
    facts.push_back(
        "the user asked a QUESTION -- answer it (read-only tools like phone_count, phone_inventory, phone_list_apps, "
        "phone_find_contact are fine); do NOT open, close, send, call or type anything");
  std::string device = _device_line();
  if (facts.empty()) return device;
  return device + "\n\nSITUATION RIGHT NOW: " + text::join(facts, "; ") +
         ". Carry ON from here -- do NOT redo steps that are already done, and do not re-open something that is "
         "already open.";
}

std::string _situation() {
  return _situation_core() + seams::web->subject_note() + seams::repair->lang_note() + seams::repair->persona_note();
}

}  // namespace agent
