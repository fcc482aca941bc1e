// One step of the call's conversation: the callee's line in, the model's next line out, with
// the disclosure first and the talk limit last.
#include <algorithm>

#include <fmt/printf.h>

#include "base/print.h"
#include "base/text.h"
#include "core/brains/brain_gemini.h"
#include "core/brains/brain_groq.h"
#include "core/calls/ai_call.h"
#include "core/calls/internal.h"
#include "core/speech/voices.h"
#include "settings/config.h"

namespace ai_call {
namespace {

constexpr const char* OPENING =
    "(The call was just answered and your name, that you are an AI assistant and that the call is recorded were "
    "ALREADY said. Now, in one short sentence, say why you are calling or ask the question -- do NOT introduce "
    "yourself again.)";

constexpr const char* SYSTEM =
    "You are %s, %s's AI assistant, talking on a PHONE CALL on %s's behalf with %s. Your task, as %s said it in "
    "Hinglish: \"%s\" ('pooch/puch' = ask them, 'bata/bol/keh' = tell them, 'ki' = that). Say it naturally in your "
    "own words -- do not repeat his words literally.\n"
    "Rules: sound like a warm, polite human on the phone -- one or two SHORT sentences per turn. Address them "
    "respectfully with 'aap' and never assume their gender. %s %s Stay on the task. Only after they have answered "
    "(or clearly want to stop): thank them, say goodbye and end that line with [END] -- never on your first line. "
    "Never pretend to be %s or a human -- if asked, say you are his AI assistant. Never share personal details, "
    "money, OTPs or passwords, and never agree to payments or promises on his behalf beyond the task. If you could "
    "not hear them, politely ask them to repeat.";

bool hindi(const std::string& lang) { return text::startswith(lang, "hi"); }

std::string call_lang() {
  std::lock_guard<std::mutex> g(LOCK());
  return _record().lang;
}

bool female_voice() {
  try {
    return voices::current().female;
  } catch (const std::exception&) {
    return true;
  }
}


json said(const std::string& say, bool end_now) { return json{{"say", say}, {"end", end_now}}; }

}  // namespace

const re::Pattern& END_MARK_RE() {
  static const re::Pattern p(R"(\[\s*END\s*\])", re::I);
  return p;
}

std::string _clean(const std::optional<std::string>& in) {
  static const re::Pattern marks(R"([*_#`]+)");
  static const re::Pattern blanks(R"(\s+)");
  return text::strip(blanks.sub(" ", marks.sub("", in.value_or(""))));
}

bool _asks_code_or_payment(const std::string& line) {
  static const re::Pattern code(
      R"(\b(?:otp|o\.t\.p|pin|cvv|passwords?|passcodes?|(?:one[\s-]*time|verification|security|secret)\s*(?:pass)?(?:code|number|password)s?)\b|ओटीपी|पासवर्ड)",
      re::I);
  static const re::Pattern request(
      R"(\?|\b(?:please|kindly|tell\s+me|give\s+me|send\s+me|share\s+(?:it|the|that|your)|read\s+(?:out|me|it|the)|bata\w*|bhej\w*|dijiye|boliye|bol\s*do)\b|बताइए|बताएं|बता\s*दीजिए|भेजिए|भेज\s*दीजिए|दीजिए|बोलिए)",
      re::I);
  static const re::Pattern money(
      R"(\b(?:money|payments?|amount|rupees?|rs|inr|upi|paise|paisa|gpay|paytm|phonepe|bank\s+details?|card\s+number)\b|₹|पैसे|रुपये|भुगतान|पेमेंट)",
      re::I);
  static const re::Pattern pay(
      R"(\b(?:pay|transfer|send|deposit|bhej\w*|dijiye|de\s*do|kar\s*do|karo|kariye|kijiye|karein)\b|भेज|दीजिए|कीजिए|करें|करिए|कर\s*दो)",
      re::I);
  if (code.search(line) && request.search(line)) return true;
  return money.search(line) && pay.search(line);
}

std::string _disclosure() {
  auto [me, user] = _names();
  if (hindi(call_lang()))
    return fmt::sprintf("नमस्ते, मैं %s हूँ, %s जी का AI असिस्टेंट। यह कॉल रिकॉर्ड हो रही है।", me, user);
  return fmt::sprintf("Hello, this is %s, %s's AI assistant. This call is being recorded.", me, user);
}

std::string _system() {
  auto [me, user] = _names();
  std::string who, goal, lang;
  {
    std::lock_guard<std::mutex> g(LOCK());
    who = _record().who;
    goal = _record().goal;
    lang = _record().lang;
  }
  std::string lang_rule =
      hindi(lang) ? "Speak simple, polite Hindi written in Devanagari script (it is read aloud by a Hindi voice); "
                    "switch to English only if the other person speaks English."
                  : "Speak simple, polite English; if the other person speaks Hindi, reply in Hindi written in "
                    "Devanagari script.";
  std::string voice_rule = female_voice()
                               ? "Your voice is a woman's: in Hindi use feminine verb forms (main bol rahi hoon, main "
                                 "poochh rahi thi)."
                               : "Your voice is a man's: in Hindi use masculine verb forms.";
  return fmt::sprintf(SYSTEM, me, user, user, who.empty() ? "the person" : who, user,
                      goal.empty() ? "say hello" : goal, lang_rule, voice_rule, user);
}

std::string _llm(const std::string& system, const std::vector<brains::Turn>& turns) {
  if (LLM_FN) return LLM_FN(system, turns);
  if (brain_groq::available()) {
    try {
      std::string got = text::strip(brain_groq::ask(system, turns, {}, 1200).text);
      if (!got.empty()) return got;
    } catch (const std::exception& e) {
      failed("groq", e);
    }
  }
  try {
    brain_gemini::Client client(config::attrs().GEMINI_API_KEY.value_or(""), 15000);
    json contents = json::array();
    for (const brains::Turn& t : turns)
      contents.push_back({{"role", t.role == "model" ? "model" : "user"}, {"parts", json::array({{{"text", t.text}}})}});
    brain_gemini::Config cfg;
    cfg.system = system;
    return text::strip(client.generate(config::attrs().GEMINI_MODEL, contents, cfg).text.value_or(""));
  } catch (const std::exception& e) {
    failed("gemini", e);
  }
  return "";
}

json turn(const std::optional<std::string>& heard_in) {
  const std::string heard = text::strip(heard_in.value_or(""));
  std::string sid, lang;
  bool over = false, first = true;
  std::vector<brains::Turn> hist;
  {
    std::lock_guard<std::mutex> g(LOCK());
    Record& r = _record();
    if (!r.active || r.status != "live") return json{{"say", ""}, {"end", false}, {"ignored", true}};
    sid = r.id;
    lang = r.lang;
    over = _now() - r.answered_at > MAX_SECONDS;
    first = std::none_of(r.turns.begin(), r.turns.end(), [](const Turn& t) { return t.speaker == "ai"; });
    if (!heard.empty()) r.turns.push_back({"them", heard});
    for (const Turn& t : r.turns) hist.push_back({t.speaker == "ai" ? "model" : "user", t.text});
  }
  // A reply that comes back after the call was replaced by a newer one stays out of its turns.
  auto append = [&sid](const std::string& say) {
    std::lock_guard<std::mutex> g(LOCK());
    if (_record().id == sid) _record().turns.push_back({"ai", say});
  };
  if (over) {
    std::string bye = hindi(lang) ? "माफ़ कीजिए, समय पूरा हो गया। धन्यवाद, नमस्ते।" : "Sorry, I have to go now. Thank you, goodbye.";
    append(bye);
    return said(bye, true);
  }
  if (first && heard.empty()) hist = {{"user", OPENING}};

  std::string raw = _llm(_system(), hist);
  bool heard_them;
  {
    std::lock_guard<std::mutex> g(LOCK());
    const auto& ts = _record().turns;
    heard_them = std::any_of(ts.begin(), ts.end(), [](const Turn& t) { return t.speaker == "them"; });
  }
  bool end_now = END_MARK_RE().search(raw) && !first && heard_them;
  std::string say = _clean(END_MARK_RE().sub("", raw));
  if (!say.empty() && _asks_code_or_payment(say)) {
    print::tagged("ai call", "a reply that asks for a code or a payment was not spoken");
    say.clear();
  }
  if (say.empty())
    say = hindi(lang) ? "माफ़ कीजिए, क्या आप दोबारा बोल सकते हैं?" : "Sorry, could you say that again?";
  if (first) say = _disclosure() + " " + say;
  append(say);
  return said(say, end_now);
}

}  // namespace ai_call
