// When the first recogniser's reading deserves a second listening, how the second reading is
// cleaned, when it may replace the first, and the instruction Gemini transcribes with.
#include <algorithm>

#include "base/regex.h"
#include "base/scripts.h"
#include "base/similarity.h"
#include "base/text.h"
#include "core/agent/speech_face.h"
#include "core/brains/brain_groq.h"
#include "core/repair/repair.h"
#include "settings/config.h"

namespace repair {

namespace {

// Words that make even a clear reading worth checking, because a slip there reaches another
// person. Mishearings such as "massage" and "messej" count as "message", and the open ending lets
// "bhejo" match along with "bhej".
const re::Pattern& SECOND_EAR_RE() {
  static const re::Pattern p(R"(\b(?:message|messages|msg|massage|messej|bhej\w*|send|call|reply)\b)", re::I);
  return p;
}

// A wider list than the one above, asked only of unclear readings: there a single command word is
// enough to show that somebody was giving an order.
const re::Pattern& CMDISH_RE() {
  static const re::Pattern p(
      R"(\b(?:message|messages|msg|massage|bhej\w*|send|call|reply|open|khol\w*|close|band|search|play|chala\w*|laga\w*|scroll|phone|whatsapp|youtube|insta\w*|spotify|amazon|number|mode)\b)",
      re::I);
  return p;
}

// The brackets are optional, so "(noise)." and a bare "no speech." both match. It is used as a
// full match, so a sentence that merely contains "music" is kept.
const re::Pattern& EAR_NOISE_TAG_RE() {
  static const re::Pattern p(R"([\[<(]?\s*(?:noise|silence|inaudible|music|unclear|background|no speech)\s*[\]>)]?[.!]*)",
                             re::I);
  return p;
}

// Has no ignore-case flag, so it must be given lower-case text. The dot is required: "site.com"
// matches, "site dot com" does not.
const re::Pattern& CAPTION_CREDIT_RE() {
  static const re::Pattern p(R"(\.(?:com|org|net|in|co)\b|transcri|\brev\b)");
  return p;
}

const re::Pattern& LETTERS_RE() {
  static const re::Pattern p("[a-z]+");
  return p;
}

// Anchored to the end, so the dot inside "example.com" stays. U+0964 is the danda, the Devanagari
// full stop.
const re::Pattern& TRAILING_MARKS_RE() {
  static const re::Pattern p(R"([\s.!?|\u0964]+$)");
  return p;
}

// The form used for noise lookups, so that "Thank you." is looked up as "thank you".
std::string low_form(const std::string& t) { return text::strip(text::lower(t), " .!"); }

// A null becomes an empty string, so a record with a null text is handled like one with no text.
std::string as_text(const json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>();
  return config::text_form(v);
}

}  // namespace

// The unclear marker has to be tested first: it also begins with two underscores and would
// otherwise be turned away with markers such as "__QUOTA__".
bool _wants_second_ear(const std::string& heard, const json& unsure, const Words& vocab) {
  if (heard == "__UNCLEAR__") return _unclear_worth(unsure, vocab);
  if (heard.empty() || text::startswith(heard, "__")) return false;
  return SECOND_EAR_RE().search(heard).has_value();
}

bool _unclear_worth(const json& unsure, const Words& vocab) {
  // Anything but an object is replaced by an empty record, which then fails the empty-text test
  // instead of throwing on a field lookup.
  json rec = unsure.is_object() ? unsure : json::object();
  std::string t = text::strip(rec.contains("text") ? as_text(rec["text"]) : "");
  std::string why = rec.contains("why") ? as_text(rec["why"]) : "";
  if (t.empty()) return false;
  // The reason outranks the text: "call papa" is refused when its reason speaks of a repeated
  // phrase or of another script.
  for (std::string_view hopeless : {"repeat", "script", "noise"})
    if (text::contains(why, hopeless)) return false;
  std::string low = low_form(t);
  // Noise and caption credits are ruled out before command words are looked for. Otherwise "call
  // site.com" would pass on the strength of "call".
  if (brain_groq::NOISE.count(low) || brain_groq::_noise_re(low)) return false;
  if (CAPTION_CREDIT_RE().search(low)) return false;
  if (CMDISH_RE().search(t)) return true;

  // Without a command word, a near match to a hint word can still save the reading. "mumy" against
  // "mummy" shares four letters of nine in all, giving 2 * 4 / 9 = 0.89, above the 0.75 needed.
  // Short words are left out because they resemble too much by chance.
  std::vector<std::string> heard;
  for (const std::string& w : LETTERS_RE().findall(low))
    if (w.size() >= 3) heard.push_back(w);
  similarity::SequenceMatcher m;
  for (const std::string& entry : vocab)
    for (const std::string& known : LETTERS_RE().findall(text::lower(entry))) {
      if (known.size() < 4) continue;
      m.set_seq1(known);
      for (const std::string& w : heard) {
        m.set_seq2(w);
        if (m.ratio() >= 0.75) return true;
      }
    }
  return false;
}

// An empty result means the second reading is unusable. The order matters: quotes go first so that
// a quoted "[Music]" is still seen as a tag.
std::string _clean_second(const std::string& raw, const Words& vocab) {
  std::string t = text::strip(text::strip(text::strip(text::strip(raw), "\""), "'"));
  if (t.empty() || EAR_NOISE_TAG_RE().fullmatch(t)) return "";
  if (!text::other_script(t).empty()) return "";
  // Other scripts have been turned away by now, so only Devanagari is romanised. Trailing marks
  // are cut afterwards because the transliterator's own output may end in a full stop.
  if (text::has_devanagari(t)) t = seams::speech->to_roman(t);
  t = text::strip(TRAILING_MARKS_RE().sub("", t));
  if (text::len(t) < 2 || brain_groq::_repeats(t)) return "";
  std::string low = low_form(t);
  if (brain_groq::NOISE.count(low)) return "";
  // A noise word condemns only a reading of up to ten words. In longer speech it may well be part
  // of a real sentence.
  if (brain_groq::_noise_re(low) && text::split(t).size() <= 10) return "";
  // A reading made only of hint words is taken for an echo of the hint, not for speech.
  if (brain_groq::_echoes_prompt(t, text::join(vocab, " "), vocab, nullptr)) return "";
  return t;
}

// Compares word counts only. The second reading may have up to max(2a, a + 4) words and needs at
// least half of a: for three heard words that is two to seven, for ten it is five to twenty. An
// unclear first reading has no length to compare, so anything fits.
bool _second_fits(const std::string& heard, const std::string& got) {
  if (heard == "__UNCLEAR__") return true;
  long a = static_cast<long>(text::split(heard).size());
  long b = static_cast<long>(text::split(got).size());
  if (b > std::max(2 * a, a + 4) || 2 * b < a) return false;
  return true;
}

std::string _gemini_stt_prompt(const Words& vocab) {
  std::string p =
      "Transcribe this audio EXACTLY as spoken (any language). Write it in the same words; Hinglish in roman "
      "script is fine. A website address is ONE word with no spaces and 'dot' written as '.' -- but keep it "
      "SEPARATE from the words around it ('open example.com', never 'openexample.com'). Do not translate, do not "
      "explain, do not add punctuation that was not spoken. Output ONLY the transcription. If it is silent or "
      "unclear, output nothing.";
  // With no hint words the sentence is left out, so the model is not pointed at an empty list.
  if (!vocab.empty())
    p += "\nThese names/domains may appear -- if a word sounds like one of them, write it EXACTLY like this: " +
         text::join(vocab, ", ");
  return p;
}

}  // namespace repair
