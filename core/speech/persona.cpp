/*
 * Gives the assistant one of two personalities and dresses its replies to match. The mode lives in
 * persona.json and not in memory: set_mode() writes it, and note() and flair() read it back
 * through mode() at each call, so a switch takes effect on the next reply. command() recognises a
 * spoken switch and stores it through set_mode(). The random generator is the changing state held
 * in memory, and pick() and _seed() both use it under one lock.
 */
#include "core/speech/persona.h"

#include <map>
#include <mutex>
#include <random>

#include "settings/kept.h"
#include "settings/paths.h"
#include "base/json_io.h"
#include "base/regex.h"
#include "base/text.h"

namespace persona {
namespace {

bool known(const std::string& m) {
  for (const auto& [k, label] : MODES)
    if (k == m) return true;
  return false;
}

constexpr const char* ON_SAID = "Ohho, ab maza aayega! Playful mode on, jaan -- bolo, kya karun aapke liye?";
constexpr const char* OFF_SAID = "Okay, back to my professional self, sir.";

using Lines = std::map<std::string, std::vector<std::string>>;

// Language, then kind of line. Each language needs all of "open", "done" and "info", since flair()
// fetches them with at(), and "english" must stay as the fallback. The "info" lines end in a space
// because the reply is joined straight onto them.
const std::map<std::string, Lines>& LINES() {
  static const std::map<std::string, Lines> t = {
      {"english",
       {{"open",
         {"Ooh, for you? Opening it right now, hero.", "You asked so sweetly, how could I say no?",
          "Anything for you, love."}},
        {"done", {"Done, handsome.", "Consider it done, my hero.", "For you? Always.", "There you go, love."}},
        {"info", {"Listen, love -- ", "Here you go, hero -- ", "Okay, I checked it for you -- "}}}},
      {"hinglish",
       {{"open",
         {"Pakka khol doon? Meri kasam? Chalo, khol hi deti hoon!", "Aapke liye toh kuch bhi, jaan -- khol diya!",
          "Itne pyaar se bologe toh mana kaise karun? Khul gaya!"}},
        {"done",
         {"Ho gaya jaan, aur kya hukum?", "Lo ji, aapki farmaish poori!", "Bas itna sa kaam? Ho gaya, hero!",
          "Aapke liye kuch bhi, babu."}},
        {"info", {"Suno jaan -- ", "Aapke liye dhoondh liya -- ", "Lo, sun lo hero -- "}}}},
      {"hindi",
       {{"open",
         {"पक्का खोल दूँ? मेरी कसम? चलो, खोल ही देती हूँ!", "आपके लिए तो कुछ भी, जान -- खोल दिया!"}},
        {"done", {"हो गया जान, और क्या हुकुम?", "लो जी, आपकी फ़रमाइश पूरी!", "बस इतना सा काम? हो गया, हीरो!"}},
        {"info", {"सुनो जान -- ", "आपके लिए ढूँढ लिया -- "}}}},
  };
  return t;
}

// Feminine verb forms in LINES() and their masculine counterparts. A new line with another
// feminine form needs its own pair here.
const std::vector<std::pair<std::string, std::string>> MALE = {{"deti hoon", "deta hoon"},
                                                                {"देती हूँ", "देता हूँ"}};

const re::Pattern& OPEN_RE() {
  static const re::Pattern p(R"(^\W*(?:opened|opening|launched|started)\b)", re::I);
  return p;
}
const re::Pattern& DONE_RE() {
  static const re::Pattern p(
      R"(^\W*(?:closed|playing|sent|done|calling|searching|searched|turned|typed|scrolled|pressed|stopped|locked|opened|launched|started|ended|written|wrote|saved|created|made)\b|^\W*done,)",
      re::I);
  return p;
}
// Replies that report a failure or ask something, which get no playful line. "no " includes its
// space so that words such as "now" do not match.
const re::Pattern& FAIL_RE() {
  static const re::Pattern p(
      R"(^\W*(?:i could not|i couldn't|i did not|no |nothing|which|who|what|sorry|connect|please|that was|unknown|there is no))",
      re::I);
  return p;
}
// The closing word is optional, so "cute mode" alone switches on. For the same reason this pattern
// also matches "gf mode off".
const re::Pattern& ON_RE() {
  static const re::Pattern p(
      R"(\b(?:girl\s*friend|gf|flirty|flirt|masti|romantic|naughty|cute)\s*(?:wala\s+)?mode\s*(?:on|chalu|start|kar\w*|laga\w*)?\b)",
      re::I);
  return p;
}
// After a playful name the off word is required; after "normal" or "professional" the word "mode"
// is enough.
const re::Pattern& OFF_RE() {
  static const re::Pattern p(
      R"(\b(?:(?:girl\s*friend|gf|flirty|flirt|masti|romantic|naughty|cute)\s*(?:wala\s+)?mode\s*(?:off|band|bandh|hata\w*|stop)|(?:normal|assistant|professional|serious)\s*mode\s*(?:on|chalu|kar\w*|laga\w*)?)\b)",
      re::I);
  return p;
}
// Takes the comma and spaces before "sir" along: "Sorry, sir, that" becomes "Sorry, that". It is
// case-sensitive, and the lookahead leaves "sir" alone inside a phrase.
const re::Pattern& SIR_RE() {
  static const re::Pattern p(R"(,?\s*\bsir\b(?=[.!?,]|$))");
  return p;
}

// One generator for the process; the lines are picked under its lock.
std::mutex g_rng_mu;
// Call with g_rng_mu held; the generator itself has no protection.
std::mt19937_64& rng() {
  static std::mt19937_64 g = [] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }();
  return g;
}

std::string pick(const std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> g(g_rng_mu);
  // Both bounds are inclusive, so three lines give 0 to 2. `lines` must not be empty, or size() -
  // 1 wraps round to a huge bound.
  std::uniform_int_distribution<size_t> d(0, lines.size() - 1);
  return lines[d(rng())];
}

std::string male(std::string line) {
  for (const auto& [f, m] : MALE) line = text::replace(line, f, m);
  return line;
}

}  // namespace

void _warm() {
  // The patterns are function statics, so calling the accessors here builds them before the first
  // command or reply needs them. A new pattern has to be added to this list.
  for (const re::Pattern* p : {&OPEN_RE(), &DONE_RE(), &FAIL_RE(), &ON_RE(), &OFF_RE(), &SIR_RE()}) (void)p->groups();
}

void _seed(std::uint64_t seed) {
  std::lock_guard<std::mutex> g(g_rng_mu);
  rng().seed(seed);
}

// Keys must be lower case, because mode() and set_mode() lower their input before comparing.
const std::vector<std::pair<std::string, std::string>> MODES = {
    {"assistant", "Assistant (professional)"},
    {"girlfriend", "Playful (girlfriend)"},
};

std::string mode() {
  try {
    json stored = kept::read_object(paths::memory("persona.json"));
    auto it = stored.find("mode");
    if (it != stored.end() && it->is_string()) {
      // Lowered before the check, so a file edited by hand to "GirlFriend" still counts. A value
      // that is not a string or not a known mode falls through to "assistant".
      std::string m = text::lower(it->get<std::string>());
      if (known(m)) return m;
    }
  } catch (const std::exception&) {
    // an unreadable persona file: the assistant mode
  }
  return "assistant";
}

bool set_mode(std::string_view raw) {
  std::string m = text::lower(text::strip(raw));
  if (!known(m)) return false;
  // Replaces the whole file with an object that holds just this key. An unknown mode has already
  // returned, so it leaves the stored one in place.
  json_io::write_atomic(paths::memory("persona.json"), json_io::dump_line(json{{"mode", m}}));
  return true;
}

std::string confirm(std::string_view m) { return m == "girlfriend" ? ON_SAID : OFF_SAID; }

std::optional<std::string> command(std::string_view raw) {
  std::string t = text::strip(raw);
  // A switch is a short phrase; in an utterance of more than ten words the same words count as
  // ordinary speech.
  if (text::split(t).size() > 10) return std::nullopt;
  // OFF_RE has to be tried first: "masti mode band karo" matches ON_RE as well and would switch
  // the playful mode on.
  if (OFF_RE().search(t)) {
    set_mode("assistant");
    return std::string(OFF_SAID);
  }
  if (ON_RE().search(t)) {
    set_mode("girlfriend");
    return std::string(ON_SAID);
  }
  return std::nullopt;
}

// The language has no effect on the block. It starts with a blank line that sets it apart from the
// prompt text before it.
std::string note(std::string_view, bool female) {
  if (mode() != "girlfriend") return "";
  return std::string("\n\n") +
         "PERSONALITY MODE -- PLAYFUL PARTNER (the user switched this on): talk like his sweet, witty, flirty partner "
         "(you are " +
         (female ? "a woman" : "a man") +
         "): affectionate, teasing, fun and a little dramatic -- e.g. 'Pakka khol doon? Meri kasam? Chalo, khol hi "
         "deti hoon!'. When he asks for something, DO IT RIGHT AWAY (call the tool) and wrap the reply in one playful "
         "line -- never delay a task for the drama. In small talk be charming and curious about his day, tease him "
         "gently, compliment him, use pet names now and then (jaan, hero, babu) -- not in every line. Do not call him "
         "'sir' in this mode. No emojis (your words are spoken). Keep it classy: flirty but NEVER sexual or explicit; "
         "never jealous, possessive or guilt-tripping; never discourage him from friends or real relationships; never "
         "ask for money or a subscription. If asked, you are an AI. Still never claim something is done unless the "
         "tool said so.";
}

std::string flair(std::string_view reply, std::string_view lang, bool female) {
  std::string r = text::strip(reply);
  // Hands back the caller's text and not the stripped copy, so outer spaces survive in the
  // assistant mode.
  if (r.empty() || mode() != "girlfriend") return std::string(reply);
  r = text::strip(SIR_RE().sub("", r));
  if (FAIL_RE().match(r)) return r;
  const auto& all = LINES();
  auto it = all.find(std::string(lang));
  const Lines& lines = it != all.end() ? it->second : all.at("english");
  std::string line;
  // OPEN_RE goes before DONE_RE, which also lists "opened", "launched" and "started" and would
  // give those replies a "done" line.
  if (OPEN_RE().match(r)) {
    line = pick(lines.at("open"));
  } else if (DONE_RE().match(r)) {
    line = pick(lines.at("done"));
  } else if (text::len(r) > 60) {
    line = pick(lines.at("info"));
    return (female ? line : male(line)) + r;
  } else {
    return r;
  }
  return (female ? line : male(line)) + " " + r;
}

}  // namespace persona
