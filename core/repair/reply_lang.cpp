// The reply language chosen by voice or by the model's tool, the language block of the system
// prompts, and the persona's note and flair for that language and the voice's gender.
#include <system_error>

#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/reply_lang.h"
#include "core/repair/repair.h"
#include "core/speech/persona.h"
#include "core/speech/voices.h"

namespace repair {

namespace {

constexpr const char* COULD_NOT_SAVE = "I could not save that, sir.";
constexpr size_t MAX_COMMAND_WORDS = 12;

const re::Pattern& LANG_SET_RE() {
  static const re::Pattern p(
      R"(\b(?P<lang>hinglish|hindi|indi|hindee|hindhi|english|inglish|angrezi|angreji)\s*(?:mein|me|main|mai|men)\s*(?:hi\s+)?(?:baat|bat|bol\w*|jawab|reply|talk)\w*)",
      re::I);
  return p;
}

const re::Pattern& LANG_ASK_RE() {
  static const re::Pattern p(R"(\b(?:sakt[aie]|skt[aie]|shikt[aie]|can\s+you)\b)", re::I);
  return p;
}

std::string confirmation(const std::string& lang) {
  if (lang == "hindi") return "ठीक है सर, अब मैं हिंदी में बात करूँगी।";
  if (lang == "hinglish") return "Theek hai, ab main Hinglish mein baat karungi!";
  return "Sure, sir -- back to English.";
}

}  // namespace

std::string set_reply_language(const std::string& language) {
  std::string low = text::lower(language);
  std::string lang = text::contains(low, "hingl")                                 ? "hinglish"
                     : text::contains(low, "hind") || text::contains(low, "indi") ? "hindi"
                                                                                  : "english";
  try {
    agent::_set_reply_lang(lang);
  } catch (const std::system_error&) {
    return COULD_NOT_SAVE;
  }
  agent::_current.set("tool_ran", true);
  return confirmation(lang);
}

std::optional<std::string> _lang_command(const std::string& text) {
  std::string t = text::strip(agent::_strip_wake(text));
  std::optional<re::Match> m = LANG_SET_RE().search(t);
  if (!m || text::split(t).size() > MAX_COMMAND_WORDS) return std::nullopt;
  std::string said = text::lower(m->group("lang"));
  std::string lang = said == "hinglish"                                                          ? "hinglish"
                     : said == "hindi" || said == "indi" || said == "hindee" || said == "hindhi" ? "hindi"
                                                                                                 : "english";
  if (LANG_ASK_RE().search(t))
    return std::string(
        "Yes, sir -- I understand Hindi perfectly. Say 'Hindi mein baat karo' (or 'Hinglish mein baat karo') and I "
        "will reply that way; 'English mein baat karo' brings English back.");
  try {
    agent::_set_reply_lang(lang);
  } catch (const std::system_error&) {
    return std::string(COULD_NOT_SAVE);
  }
  return confirmation(lang);
}

bool _voice_female() {
  try {
    return voices::current().female;
  } catch (const std::exception&) {
    return true;
  }
}

std::string _lang_note() {
  bool female = _voice_female();
  std::string lang = agent::_reply_lang();
  std::string who = female ? "woman" : "man";
  std::string forms = female ? "feminine" : "masculine";
  if (lang == "hinglish")
    return "\n\nLANGUAGE OVERRIDE (the user asked for this): reply in natural spoken Hinglish -- Hindi and English "
           "mixed, written ONLY in Roman (English) letters, the way Indians text. Your voice is a " +
           who + "'s -- use " + forms +
           " verb forms. If the user asks for English, call set_reply_language('english').";
  if (lang != "hindi")
    return "\n\nREPLY LANGUAGE: English (the user's chosen setting). If the user asks you to speak Hindi or "
           "Hinglish, call set_reply_language -- never just say that you will.";
  return "\n\nLANGUAGE OVERRIDE (the user asked for this): reply in simple, natural spoken Hindi written in "
         "Devanagari script; keep names of apps, websites and people in English letters. Your voice is a " +
         who + "'s -- use " + forms +
         " Hindi verb forms. If the user asks for English, call set_reply_language('english').";
}

std::string _persona_note() {
  try {
    return persona::note(agent::_reply_lang(), _voice_female());
  } catch (const std::exception&) {
    return "";
  }
}

std::string _flair(const std::string& reply) {
  try {
    return persona::flair(reply, agent::_reply_lang(), _voice_female());
  } catch (const std::exception&) {
    return reply;
  }
}

}  // namespace repair
