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

// This text stands in as the only user turn when nobody has spoken yet, so the model gets a prompt
// instead of an empty history. It goes into the list sent to the model and is not stored among the
// call's turns.
constexpr const char* OPENING =
    "(The call was just answered and your name, that you are an AI assistant and that the call is recorded were "
    "ALREADY said. Now, in one short sentence, say why you are calling or ask the question -- do NOT introduce "
    "yourself again.)";

// The nine placeholders are filled by position in _system: assistant, user, user, callee, user,
// goal, language rule, voice rule, user. Moving or adding one means changing that argument list
// too, and a literal percent sign here would have to be doubled.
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

// Tests only the prefix, so both "hi" and "hi-IN" count as Hindi.
bool hindi(const std::string& lang) { return text::startswith(lang, "hi"); }

// Takes LOCK() itself, and that mutex is not recursive, so neither this nor _disclosure, which
// calls it, may run while the caller holds the lock.
std::string call_lang() {
  std::lock_guard<std::mutex> g(LOCK());
  return _record().lang;
}

// A failed voice lookup falls back to feminine verb forms, so the system prompt can still be
// built.
bool female_voice() {
  try {
    return voices::current().female;
  } catch (const std::exception&) {
    return true;
  }
}


json said(const std::string& say, bool end_now) { return json{{"say", say}, {"end", end_now}}; }

}  // namespace

// Accepts inner spaces and either letter case, so "[ end ]" works like "[END]". turn uses the same
// pattern to detect the mark and to cut it out of the spoken line.
const re::Pattern& END_MARK_RE() {
  static const re::Pattern p(R"(\[\s*END\s*\])", re::I);
  return p;
}

// Marks go before blanks are joined, because removing a mark can leave two spaces: "a * b" becomes
// "a  b" and then "a b". A missing value gives an empty string.
std::string _clean(const std::optional<std::string>& in) {
  static const re::Pattern marks(R"([*_#`]+)");
  static const re::Pattern blanks(R"(\s+)");
  return text::strip(blanks.sub(" ", marks.sub("", in.value_or(""))));
}

namespace {

// The whole words of a verb match: the stem and the letters and vowel signs that follow it.
constexpr const char* TAIL = R"([\w\p{M}]*)";

// "main"/"mai"/"hum" opening the clause a few words before the verb, and a shape said of oneself
// after it ("main OTP share kar sakti hoon", "hum bhej denge"). Elsewhere "mai(n)" is "in" ("SMS
// mai aaya code"), "hum ko" is "to us", and "aap" in the clause is the callee.
bool by_me_in_hinglish(const std::string& before, const std::string& word, const std::string& after) {
  static const re::Pattern boundary(R"([,.!?;:]|।)");
  static const re::Pattern me(
      R"(^\s*(?:(?:sorry|ji|haan|han|lekin|par|magar|but|to|toh|ok|okay|achha|accha)\s+)?(?:main|mai|hum|मैं|हम)\s+(?!(?:ko|se|ka|ke|ki|par|pe|तक|को|से|का|के|की|पर)(?![\w\p{M}]))((?:\S+\s+){0,3})$)",
      re::I);
  static const re::Pattern you(R"(\b(?:aap|aapne|tum|tumne|you)\b|(?:आप|तुम)(?![\w\p{M}]))", re::I);
  static const re::Pattern mine_after(
      R"(^\s*(?:(?:kar|kr|de|di)\s+)?(?:sak|paa?(?:u|o|y|e)|dung|doong|denge|dengi|karung|karoong|karenge|कर\s*सक|सक|दूँग|दूंग|देंग|करूँग|करूंग|करेंग))",
      re::I);
  static const re::Pattern we_will(R"((?:enge|ेंगे)$)", re::I);
  // Keeps only the clause the verb stands in, the text after the last boundary. In "main busy
  // hoon, OTP bhej" the "main" before the comma says nothing about who sends.
  size_t from = 0;
  for (const re::Match& b : boundary.finditer(before)) from = static_cast<size_t>(b.end());
  const std::optional<re::Match> m = me.search(before.substr(from));
  // Group 1 holds the up to three words between the pronoun and the verb. An "aap" or "tum" among
  // them makes the callee the one who acts, so the verb is not the speaker's own.
  if (!m || you.search(m->group(1))) return false;
  return mine_after.search(after) || we_will.search(word);
}

// The speaker acts ("bhej raha hoon", "bataungi", "I will send") or nobody should ("mat batana",
// "I cannot share"): the verb asks the callee for nothing.
bool offered_or_refused(const std::string& before, const std::string& word, const std::string& after) {
  static const re::Pattern by_me_or_not(
      R"((?:\b(?:i|we)(?:'m|'ll|'d)?\b(?:\s+\S+){0,2}|\b(?:never|not|cannot|can't|won't|don't|nahi|nahin|nhi|mat)\b(?:\s+\S+)?|(?:नहीं|मत)(?:\s+\S+)?)\s*$)",
      re::I);
  static const re::Pattern future_mine(R"((?:unga|ungi|oonga|oongi|ूँगा|ूंगा|ूँगी|ूंगी)$)", re::I);
  static const re::Pattern going_or_done(
      R"(^\s*(?:(?:de|di)\s+)?(?:raha|rahi|rahe|rha|rhi)\b|^\s*(?:diya|diye|di|dia|deta|deti|dete|chuka|chuki|chuke)\b|^\s*(?:दे\s*)?(?:रहा|रही|रहे|दिया|दिए|दी|देता|देती|देते|चुका|चुकी|चुके)(?![\w\p{M}]))",
      re::I);
  // Hinglish puts the "not" after the verb it borrows with "kar" ("share nahi kar sakti", "bata
  // nahi sakta"); "mat" there is a warning only before "kar" ("share mat karna"), as "bhejna mat
  // bhooliye" still asks.
  static const re::Pattern not_after(
      R"(^\s*(?:(?:nahi|nahin|nhi|नहीं)\s+(?:kar|kr|ki|sak|कर|की|सक)|(?:mat|मत)\s+(?:kar|kr|ki|कर|की)))", re::I);
  // One sign is enough to excuse the verb. The three arguments are the line cut around one match,
  // so each pattern is anchored to the side that touches the verb.
  return by_me_or_not.search(before) || future_mine.search(word) || going_or_done.search(after) ||
         not_after.search(after) || by_me_in_hinglish(before, word, after);
}

// "dijiye" after another verb ("bata dijiye") only makes that verb polite; alone it is "give".
bool helper_verb(const std::string& before, const std::string& word) {
  // In "bata dijiye" the match "dijiye" is skipped and "bata" is judged as a match of its own. In
  // "OTP dijiye" no verb comes before it, so "dijiye" itself counts as the request.
  static const re::Pattern giving(R"(^(?:de|do|dein|dena|dedo|dijiye|dijie|dijiyega|दीजिए|दीजिये|दें|दो|दे\s*दो)$)", re::I);
  static const re::Pattern other_verb(
      R"((?:bata|bol|likh|suna|samjha|dikha|padh|dekh|bula|kar|बता|बोल|लिख|सुना|समझा|दिखा|कर)[\w\p{M}]*\s+$)", re::I);
  return giving.search(word) && other_verb.search(before);
}

// Some verb of `verbs` in the line asks the callee to do it.
bool asks(const re::Pattern& verbs, const std::string& line) {
  for (const re::Match& m : verbs.finditer(line)) {
    const std::string before = line.substr(0, static_cast<size_t>(m.start())), word = m.group();
    if (helper_verb(before, word)) continue;
    if (!offered_or_refused(before, word, line.substr(static_cast<size_t>(m.end())))) return true;
  }
  return false;
}

// The amounts a text names, without their thousands commas.
std::vector<std::string> amounts(const std::string& s) {
  static const re::Pattern number(R"(\d[\d,]*)");
  std::vector<std::string> out;
  for (const std::string& n : number.findall(s)) out.push_back(text::replace(n, ",", ""));
  return out;
}

}  // namespace

// Returning true makes turn withhold the line. The code test comes first and ignores the goal;
// only the payment test can be excused by what the goal names.
bool _asks_code_or_payment(const std::string& line, const std::string& goal) {
  static const re::Pattern code(
      R"(\b(?:otp|o\.t\.p|m-?pin|pin|cvv|cvc|passwords?|passcodes?|codes?)\b|\b\d+\s*-?\s*digits?\b|\b(?:four|six|char|chaar|chhe|chhah|chah|chheh)\s*-?\s*digits?\b|ओटीपी|कोड|पिन|पासवर्ड|सीवीवी|अंकों|डिजिट)",
      re::I);
  // The tail takes in the rest of an inflected verb, so the stem "bata" yields "bataungi" as the
  // whole word. The ending tests in offered_or_refused depend on that.
  static const re::Pattern tell(
      std::string(R"(\b(?:bata|bol|bhej|likh|suna|share\b|send\b|tell\b|give\b|read\b|say\b|type\b|enter\b|provide\b|forward\b|(?:de|do|dein|dena|dedo|dijiye|dijie|dijiyega)\b))") + TAIL +
          R"(|(?:बता|बोल|भेज|लिख|सुना|शेयर|दीजिए|दीजिये|दें|दो|दे\s*दो))" + TAIL,
      re::I);
  static const re::Pattern asking(R"(\?|\b(?:please|kindly|kripya|zara)\b|कृपया|ज़रा|जरा)", re::I);
  static const re::Pattern money(
      R"(\b(?:rupaye|rupaiye|rupay|rupees?|rs|inr|paise|paisa|paisay|money|amount)\b|₹|रुपये|रुपए|रुपया|पैसे|पैसा)", re::I);
  static const re::Pattern pay_send(
      std::string(R"(\b(?:bhej|send\b|transfer|deposit|jama\b|daal|pay\b|(?:de|do|dein|dena|dedo|dijiye|dijie|dijiyega)\b))") + TAIL +
          R"(|(?:भेज|ट्रांसफर|जमा|पे\s*कर|दीजिए|दीजिये|दें|दो|दे\s*दो))" + TAIL,
      re::I);
  static const re::Pattern pay(
      std::string(R"(\bpay\b|\bpayment\s+(?:kar|bhej|send|de\b)|\bmake\s+(?:the\s+|a\s+)?payment\b)") + TAIL +
          R"(|पे\s*कर|पेमेंट\s*कर|भुगतान\s*कर)" + TAIL,
      re::I);
  static const re::Pattern channel(
      R"(\b(?:upi|g\s*pay|google\s*pay|phone\s*pe|paytm|bhim)\b|यूपीआई|गूगल\s*पे|फ़ोनपे|फोनपे|फ़ोन\s*पे|पेटीएम)", re::I);

  // A code word alone is not enough: it needs a verb asking for it, or a question mark or a word
  // such as "please". "OTP?" passes through the second way.
  if (code.search(line) && (asks(tell, line) || asking.search(line))) return true;
  // Naming a payment channel is enough by itself, while a money word needs a sending verb that
  // asks the callee.
  const bool payment = channel.search(line) || asks(pay, line) || (money.search(line) && asks(pay_send, line));
  if (!payment) return false;
  // A price the user's own goal named is the task, not a request for money.
  const std::vector<std::string> named = amounts(line);
  // With no figure in the line there is nothing to compare with the goal, so it counts as a
  // request. "500 rupaye bhej dijiye" passes on to the comparison and is allowed if the goal also
  // says 500; a single figure absent from the goal is enough to return true.
  if (named.empty()) return true;
  const std::vector<std::string> given = amounts(goal);
  for (const std::string& n : named)
    if (std::find(given.begin(), given.end(), n) == given.end()) return true;
  // A matching amount does not cover the channel, which must also appear in the goal with the same
  // spelling, letter case aside.
  for (const re::Match& c : channel.finditer(line))
    if (!text::contains(text::lower(goal), text::lower(c.group()))) return true;
  return false;
}

std::string _disclosure() {
  auto [me, user] = _names();
  if (hindi(call_lang()))
    return fmt::sprintf("नमस्ते, मैं %s हूँ, %s जी का AI असिस्टेंट। यह कॉल रिकॉर्ड हो रही है।", me, user);
  return fmt::sprintf("Hello, this is %s, %s's AI assistant. This call is being recorded.", me, user);
}

// Copies the record's fields under the lock and releases it before the voice lookup and
// formatting. Callers must not hold LOCK().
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

// Tries the LLM_FN hook, then Groq if available, then Gemini. A Groq exception or blank reply
// moves on to Gemini, and if that throws too the result is empty, which turn replaces with a
// request to repeat.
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
    // Any role other than "model" is sent as "user".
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

// Null or blank input means silence: nothing is stored for the callee, but the model is still
// asked for a line.
json turn(const std::optional<std::string>& heard_in) {
  const std::string heard = text::strip(heard_in.value_or(""));
  std::string sid, lang, goal;
  bool over = false, first = true;
  std::vector<brains::Turn> hist;
  {
    // The checks, the new line and the history copy share one lock, so the model sees a consistent
    // list that already includes what was just heard. The id is kept to recognise this call after
    // the model answers.
    std::lock_guard<std::mutex> g(LOCK());
    Record& r = _record();
    if (!r.active || r.status != "live") return json{{"say", ""}, {"end", false}, {"ignored", true}};
    sid = r.id;
    lang = r.lang;
    goal = r.goal;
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
  // Past the limit a fixed goodbye is stored and returned without asking the model.
  if (over) {
    std::string bye = hindi(lang) ? "माफ़ कीजिए, समय पूरा हो गया। धन्यवाद, नमस्ते।" : "Sorry, I have to go now. Thank you, goodbye.";
    append(bye);
    return said(bye, true);
  }
  if (first && heard.empty()) hist = {{"user", OPENING}};

  // Runs without the lock, since _system takes it itself and a model request can be slow.
  std::string raw = _llm(_system(), hist);
  bool heard_them;
  {
    std::lock_guard<std::mutex> g(LOCK());
    const auto& ts = _record().turns;
    heard_them = std::any_of(ts.begin(), ts.end(), [](const Turn& t) { return t.speaker == "them"; });
  }
  // The mark ends the call only after an earlier assistant line and once the callee has said
  // something. Otherwise it is just cut from the text and the call goes on.
  bool end_now = END_MARK_RE().search(raw) && !first && heard_them;
  std::string say = _clean(END_MARK_RE().sub("", raw));
  if (!say.empty() && _asks_code_or_payment(say, goal)) {
    print::tagged("ai call", "a reply that asks for a code or a payment was not spoken");
    say.clear();
  }
  // Covers a failed model, a reply holding nothing but the mark, and a withheld line, so something
  // is always spoken.
  if (say.empty())
    say = hindi(lang) ? "माफ़ कीजिए, क्या आप दोबारा बोल सकते हैं?" : "Sorry, could you say that again?";
  // Added after the checks, so they judge only the model's words. Storing it with the line makes
  // the next turn no longer the first, so it is not repeated.
  if (first) say = _disclosure() + " " + say;
  append(say);
  return said(say, end_now);
}

}  // namespace ai_call
