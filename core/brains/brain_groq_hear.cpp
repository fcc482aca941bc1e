// Groq speech-to-text and the tests that decide whether Whisper's transcript is trusted.
#include <fmt/printf.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

#include "settings/config.h"
#include "base/print.h"
#include "base/regex.h"
#include "base/scripts.h"
#include "base/text.h"
#include "core/agent/speech_face.h"
#include "core/brains/brain_groq.h"

namespace brain_groq {
namespace {

// Guards both records below. Each accessor takes the lock for one copy or move, so a caller gets a
// snapshot, but the two records are not updated as a pair: another thread can read a new raw
// transcript beside the previous doubt record.
std::mutex g_records_mu;
Raw g_raw;
std::optional<Unsure> g_unsure;

// Takes the mutex itself. std::mutex is not recursive, so a caller must not already hold it.
void put_unsure(std::optional<Unsure> u) {
  std::lock_guard<std::mutex> lock(g_records_mu);
  g_unsure = std::move(u);
}

void whisper(const std::string& line) { print::tagged("whisper", line, 0); }

std::string reply_text(const json& data) {
  if (!data.is_object()) return "";
  auto it = data.find("text");
  if (it == data.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : config::text_form(*it);
}

// One measure of a segment; a missing or empty value counts 0.
double measure(const json& seg, const char* name) {
  // The exception matters to the callers in different ways: _confident turns it into false, while
  // _unsure lets it leave hear.
  if (!seg.is_object()) throw std::runtime_error("a segment is not an object");
  auto it = seg.find(name);
  if (it == seg.end() || config::is_empty(*it)) return 0.0;
  if (it->is_number()) return it->get<double>();
  if (it->is_boolean()) return 1.0;
  if (it->is_string()) {
    std::string t = text::strip(it->get<std::string>());
    // The whole trimmed string must be a number: "0.5" is accepted, "0.5x" leaves end short of the
    // end and throws below.
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (!t.empty() && end == t.c_str() + t.size()) return v;
  }
  throw std::runtime_error(std::string("segment ") + name + " is not a number");
}

// The worst values over all segments: lowest avg_logprob, highest no_speech_prob, highest
// compression_ratio. They may come from different segments, so one bad segment can condemn the
// whole reply.
struct Measures {
  double worst = 0, noisy = 0, squeeze = 0;
};

// No value when there are no segments.
std::optional<Measures> measures(const json& data) {
  if (!data.is_object()) return std::nullopt;
  auto it = data.find("segments");
  if (it == data.end() || !it->is_array() || it->empty()) return std::nullopt;
  // The infinities give way to the first segment's values. Log probabilities of -0.2 and -1.4
  // leave worst at -1.4. The empty check above keeps an infinity from reaching the comparisons.
  Measures m{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity()};
  for (const auto& seg : *it) {
    m.worst = std::min(m.worst, measure(seg, "avg_logprob"));
    m.noisy = std::max(m.noisy, measure(seg, "no_speech_prob"));
    m.squeeze = std::max(m.squeeze, measure(seg, "compression_ratio"));
  }
  return m;
}

// A threshold setting as a number; unset or 0 gives the default. A value that is no number
// also gives the default, with one line the first time, rather than failing every transcription.
double threshold(const char* key, double def, std::atomic<bool>& told) {
  json v = config::get(key);
  if (config::is_empty(v)) return def;
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return 1.0;
  if (v.is_string()) {
    std::string t = text::strip(v.get<std::string>());
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    // strtod also reads hexadecimal, so "0x10" would count as 16; the search for x sends such a
    // value to the default instead.
    if (!t.empty() && end == t.c_str() + t.size() && t.find_first_of("xX") == std::string::npos) return d;
  }
  // exchange sets the flag and returns its old value in one step, so two threads cannot both print
  // the line.
  if (!told.exchange(true))
    whisper(fmt::sprintf("%s is not a number (%s) -- using %g", key, text::repr(config::text_form(v)), def));
  return def;
}

// One flag per setting, so a warning about the floor does not silence the one about the ceiling.
std::atomic<bool> g_told_floor{false}, g_told_quiet{false};

size_t word_count(std::string_view s) { return text::split(s).size(); }

std::string random_hex32() {
  unsigned char b[16];
  // RAND_bytes returns 1 on success. On failure the buffer must not be used, so the exception ends
  // the transcription before anything is posted.
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no random bytes for a multipart boundary");
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) {
    // High half first, two digits a byte: 0x4f becomes "4f", and 16 bytes make 32 characters.
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

}  // namespace

// ---- records

Raw last_raw() {
  std::lock_guard<std::mutex> lock(g_records_mu);
  return g_raw;
}

std::optional<Unsure> last_unsure() {
  std::lock_guard<std::mutex> lock(g_records_mu);
  return g_unsure;
}

void _set_unsure(std::optional<Unsure> u) { put_unsure(std::move(u)); }

void _set_raw(Raw r) {
  std::lock_guard<std::mutex> lock(g_records_mu);
  g_raw = std::move(r);
}

// ---- tables

const std::set<std::string> OK_LANGS = {"bengali", "bn", "en", "english", "gu", "gujarati", "hi", "hindi",
                                         "marathi", "mr", "ne", "nepali", "pa", "punjabi", "ur", "urdu"};

// Compared with the whole transcript after hear has lowered it and stripped outer spaces, dots and
// exclamation marks. Entries must be in that form: "Thank you." matches "thank you", while "thank
// you mom" does not.
const std::set<std::string> NOISE = {"applause",
                                      "bye",
                                      "music",
                                      "okay",
                                      "please subscribe",
                                      "silence",
                                      "subscribe",
                                      "thank you",
                                      "thank you for watching",
                                      "thanks for watching",
                                      "uh",
                                      "um",
                                      "you",
                                      "subtitles by the amara org community"};

// Looked up one word at a time by _repeats, so an entry of two words would never match.
const std::set<std::string> MATH_WORDS = {
    "and",   "aur",    "barabar", "by",     "crore",      "divide",   "divided", "dot",   "equal", "equals",
    "ghata", "guna",   "hai",     "hota",   "hundred",    "into",     "is",      "jod",   "kitna", "lakh",
    "minus", "multiplied", "multiply", "plus", "point", "thousand", "times",   "to",    "x",     "zero"};

// Whole utterances that may pass with a weak log probability. _unsure keeps only a to z and spaces
// before the lookup, so an entry with a digit, an accent or punctuation could not match.
const std::set<std::string> EASY_WORDS = {
    "accha", "acha",  "achha", "agla",  "bas",       "cancel",   "done",  "ha",   "haa",      "haan",
    "haan ji", "han", "hello", "hello vantorix", "hey", "hey vantorix", "hi", "hi vantorix", "na", "nahi",
    "nahin", "next",  "no",    "ok",    "okay",      "pause",    "play",  "ruk",  "ruk ja",   "ruko",
    "stop",  "sun",   "suno",  "theek hai", "thik hai", "vantorix", "yeah", "yes"};

bool _noise_re(std::string_view s) {
  static const re::Pattern kNoise(
      R"(subscribe|thanks? for watching|see you in the next|like and share|amara\.org|copyright|)"
      R"(transcri(?:bed|ption) by|hallucinating with the lyrics|i'm going to die)",
      re::I);
  return kNoise.search(s).has_value();
}

// ---- filters

bool _repeats(std::string_view s) {
  // The apostrophe belongs to the word, so "don't" counts once.
  static const re::Pattern kWord(R"([\w']+)");
  std::vector<std::string> words = kWord.findall(text::lower(s));
  long n = static_cast<long>(words.size());
  if (n < 5) return false;
  long mathy = 0;
  for (const auto& w : words)
    if (text::isdigit(w) || MATH_WORDS.count(w)) ++mathy;
  // Sums repeat words by nature, so a transcript at least half digits and math words is let
  // through: "2 plus 2 plus 2 plus 2" scores 7 of 7.
  if (2 * mathy >= n) return false;
  for (long size = 1; size <= 3; ++size) {
    // Looks for a phrase of one to three words said three times in a row. The bound keeps the
    // third copy inside the vector. It can be negative (5 words, size 2 gives -1), which is why n
    // is signed: an unsigned value would wrap and index past the end.
    for (long i = 0; i <= n - 3 * size; ++i) {
      bool same = true;
      for (long k = 0; k < size && same; ++k)
        same = words[i + k] == words[i + size + k] && words[i + k] == words[i + 2 * size + k];
      if (same) return true;
    }
  }
  std::set<std::string> distinct(words.begin(), words.end());
  // Catches loops cut off before a third copy: "a b c a b c a b" has 3 distinct words in 8, or
  // 0.375. Four in ten is exactly 0.4 and passes.
  return n >= 8 && static_cast<double>(distinct.size()) / static_cast<double>(n) < 0.4;
}

// A stricter test than _unsure, with fixed limits, used to tell a spoken name from an echoed hint.
// No segments or malformed ones count as not confident.
bool _confident(const json& data) {
  try {
    auto m = measures(data);
    return m && m->worst >= -0.9 && m->noisy <= 0.35;
  } catch (const std::exception&) {
    return false;
  }
}

// Besides answering, this rewrites the doubt record: filled on a rejection, emptied on a pass.
// Without segments there is nothing to judge, so it returns false and leaves the record alone.
bool _unsure(const json& data) {
  auto m = measures(data);
  if (!m) return false;
  double floor = threshold("stt_confidence_floor", -1.2, g_told_floor);
  double quiet = threshold("stt_silence_ceiling", 0.6, g_told_quiet);
  std::string said_text = reply_text(data);
  std::string shown = text::cut(text::strip(said_text), 80);

  // Comes before the easy-word exemption, so a looping "yes" is still rejected.
  if (m->squeeze > 2.4) {
    put_unsure(Unsure{m->worst, m->noisy, floor, quiet, shown,
                      fmt::sprintf("Whisper looped on itself (compression %.1f)", m->squeeze)});
    whisper(fmt::sprintf("khud ko dohraya -- compression=%.1f -> chhod diya", m->squeeze));
    return true;
  }
  std::string said;
  // Works on the reply's own text, not hear's romanised copy. "ok 2" becomes "ok", while
  // Devanagari leaves an empty string, which is no easy word.
  for (char c : text::lower(said_text))
    if ((c >= 'a' && c <= 'z') || c == ' ') said += c;
  said = text::strip(said);
  // Short words tend to score low, so an easy word is forgiven down to -2.2. With the default
  // floor of -1.2, "Yes." at -2.0 passes and at -2.3 falls through to the rejection. The silence
  // ceiling still applies.
  if (m->worst < floor && m->worst >= -2.2 && m->noisy <= quiet && EASY_WORDS.count(said)) {
    put_unsure(std::nullopt);
    return false;
  }
  if (m->worst < floor || m->noisy > quiet) {
    put_unsure(Unsure{m->worst, m->noisy, floor, quiet, shown, std::nullopt});
    whisper(fmt::sprintf("bharosa kam -- logprob=%.2f no_speech=%.2f -> chhod diya", m->worst, m->noisy));
    return true;
  }
  put_unsure(std::nullopt);
  return false;
}

std::vector<std::string> _normal_words(std::string_view s) {
  std::string out;
  // Goes by code point, not byte, so a letter outside ASCII is not split. Other characters become
  // spaces: "mom-in-law" gives three words.
  for (char32_t c : text::to_u32(s)) out += text::isalnum(c) ? text::lower(text::to_utf8(c)) : std::string(" ");
  return text::split(out);
}

bool _echoes_prompt(std::string_view transcript, std::string_view prompt, const std::vector<std::string>& entries,
                    const json& data) {
  if (transcript.empty() || prompt.empty()) return false;
  auto said = _normal_words(transcript);
  auto hint_words = _normal_words(prompt);
  std::set<std::string> hint(hint_words.begin(), hint_words.end());
  // The empty check is needed: a transcript of punctuation alone has no words, and would pass the
  // loop below as if each one were in the hint.
  if (said.empty() || said.size() > 8) return false;
  for (const auto& w : said)
    if (!hint.count(w)) return false;
  for (const auto& e : entries) {
    auto ew = _normal_words(e);
    if (ew.empty()) continue;
    // Saying an entry in full, or the first word of one, looks just like an echo, so confidence
    // decides. "rahul" can stand for "Rahul Kumar"; "ra" is under three characters and cannot. The
    // first matching entry settles it.
    if (ew == said || (said.size() == 1 && text::len(said[0]) >= 3 && said[0] == ew[0])) return !_confident(data);
  }
  return true;
}

std::string _hint(const std::vector<std::string>& vocabulary) {
  std::vector<std::string> kept;
  for (const auto& v : vocabulary) {
    std::string t = text::strip(v);
    if (!t.empty()) kept.push_back(t);
  }
  return text::cut(text::join(kept, " "), 600);
}

// ---- the request

std::pair<std::string, std::string> _multipart(const std::vector<FormField>& fields, const std::string& filename,
                                               const std::string& filebytes, const std::string& file_ctype) {
  std::vector<http::FormField> f;
  for (const auto& x : fields) f.push_back({x.name, x.value});
  // The boundary must not occur in the audio bytes, or the receiver would end the file part early;
  // 32 random digits make that practically impossible.
  return http::multipart(f, {"file", filename, file_ctype, filebytes}, "----ostrel" + random_hex32());
}

// Posts the audio, then runs the filters in order: script, language, doubt, repetition, stock
// noise, bare domain, prompt echo. Doubt and repetition return "__UNCLEAR__", the others "".
// Errors from _post pass through with both records unchanged on a first request.
std::string hear(const std::string& wav_bytes, const std::vector<std::string>& vocabulary) {
  if (!available()) throw std::runtime_error("groq key is not configured");
  // Too little audio to send: no request is made and the records stay as they were.
  if (wav_bytes.size() < 8000) return "";

  std::string lang = stt_language();
  std::vector<FormField> fields = {{"model", stt_model()}, {"response_format", "verbose_json"}, {"temperature", "0"}};
  if (!lang.empty()) fields.push_back({"language", lang});
  std::string prompt;
  // Depends on the list, not on the hint: a vocabulary of blanks still sends an empty prompt
  // field.
  bool sent_prompt = !vocabulary.empty();
  if (sent_prompt) {
    prompt = _hint(vocabulary);
    fields.push_back({"prompt", prompt});
  }

  // Captures fields by reference, so a language added later goes out with the second post. Each
  // call also builds a new boundary.
  auto post = [&]() {
    auto [body, ctype] = _multipart(fields, "speech.wav", wav_bytes);
    return _post("/audio/transcriptions", body, ctype, 40);
  };
  json data = post();
  std::string said = text::strip(reply_text(data));
  std::string script = text::other_script(said);

  // Hindi written in Arabic letters: ask again with the language named.
  if (script == "arabic" && lang.empty()) {
    fields.push_back({"language", "hi"});
    data = post();
    said = text::strip(reply_text(data));
    script = text::other_script(said);
  }
  if (!script.empty()) {
    put_unsure(Unsure{0, 0, 0, 0, text::cut(said, 60),
                      fmt::sprintf("heard another script (%s) -- treated as noise", script)});
    return "";
  }

  std::string reported;
  if (data.is_object() && data.contains("language") && !data["language"].is_null())
    reported = config::text_form(data["language"]);
  std::string seen = text::lower(text::strip(reported));
  // The reported language is doubted only for four words or fewer; a longer transcript is kept
  // whatever the label. A configured language turns the check off.
  if (lang.empty() && !seen.empty() && !OK_LANGS.count(seen) && word_count(said) <= 4) {
    put_unsure(Unsure{0, 0, 0, 0, text::cut(said, 60), fmt::sprintf("heard %s -- treated as noise", seen)});
    return "";
  }
  // Stored before romanising and before the remaining filters, so the record also holds
  // transcripts that are rejected below.
  _set_raw(Raw{said, reported});

  if (text::has_devanagari(said)) said = seams::speech->to_roman(said);

  if (!said.empty() && _unsure(data)) return "__UNCLEAR__";
  // Must follow _unsure, which empties the record on a pass and would wipe the reason stored here.
  if (!said.empty() && _repeats(said)) {
    put_unsure(Unsure{0, 0, 0, 0, text::cut(said, 80), "Whisper repeated the same phrase (hallucination)"});
    whisper("wahi tukda baar-baar -> chhod diya: " + text::repr(text::cut(said, 80)));
    return "__UNCLEAR__";
  }

  std::string bare = text::strip(text::strip(text::lower(said)), " .!");
  if (NOISE.count(bare)) return "";
  // The pattern matches anywhere, so the ten-word limit spares longer speech that merely contains
  // "subscribe".
  if (_noise_re(text::lower(said)) && word_count(said) <= 10) return "";

  static const re::Pattern kDomain(R"((?:www\.)?[a-z0-9-]+\.(?:com|org|net|in|co|tv))");
  if (kDomain.fullmatch(bare)) {
    std::string plain = text::replace(bare, "www.", "");
    bool named = std::any_of(vocabulary.begin(), vocabulary.end(),
                             [&](const std::string& e) { return text::contains(text::lower(e), plain); });
    if (!named) return "";
  }
  // With no prompt sent the empty string makes the echo test return false.
  if (_echoes_prompt(said, sent_prompt ? prompt : std::string(), vocabulary, data)) return "";
  return said;
}

}  // namespace brain_groq
