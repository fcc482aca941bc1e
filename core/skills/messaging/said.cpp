// Was the message, and the person, really said this turn? The model may hand the tools a text
// or a recipient the user never spoke; both are held against the turn's utterance, allowing for
// mishearing, family words and the last person messaged.
#include <algorithm>

#include "base/print.h"
#include "base/regex.h"
#include "base/similarity.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/tables/words.h"
#include "core/contacts/contacts.h"
#include "core/skills/messaging/internal.h"
#include "core/skills/messaging/messaging.h"

namespace messaging {

std::vector<std::string> _words(std::string_view s) {
  static const re::Pattern word(R"([\w']+)");
  return word.findall(text::lower(s));
}

bool _from_user_core(std::string_view message, std::string_view said) {
  std::vector<std::string> msg_words = _words(message);
  if (msg_words.empty()) return false;
  std::vector<std::string> said_words = _words(said);
  if (said_words.empty()) return true;
  size_t hits = 0;
  for (const std::string& m : msg_words) {
    similarity::SequenceMatcher sm;
    sm.set_seq1(m);
    bool hit = std::ranges::any_of(said_words, [&](const std::string& s) {
      sm.set_seq2(s);
      return sm.ratio() >= 0.72;
    });
    if (hit) ++hits;
  }
  return static_cast<double>(hits) / static_cast<double>(msg_words.size()) >= 0.7;
}

bool _from_user(std::string_view message, std::string_view said) {
  if (agent::_current.get_bool("live")) return true;
  return _from_user_core(message, said);
}

bool _names_someone_else(std::string_view said, std::string_view who) {
  try {
    static const re::Pattern latin("[a-z']+");
    std::vector<std::string> words;
    for (std::string& w : latin.findall(text::lower(said)))
      if (text::len(w) >= 3 && !agent::NAME_SKIP.contains(w) && !agent::NOT_A_NAME.contains(w))
        words.push_back(std::move(w));
    if (words.empty()) return false;
    std::string me = contacts::_norm(who);
    std::vector<std::string> chunks = words;
    for (size_t i = 0; i + 1 < words.size(); ++i) chunks.push_back(words[i] + " " + words[i + 1]);
    for (const std::string& ch : chunks) {
      std::string ck = contacts::_norm(ch);
      // An empty `me` sits inside every key, so a number as `who` is never "someone else".
      if (ck.empty() || ck == me || text::contains(me, ck) || text::contains(ck, me)) continue;
      if (similarity::ratio(ck, me) >= 0.8) continue;
      if (contacts::is_known(ch)) return true;
      std::optional<ScoredContact> got = _phone_best(ch);
      if (got && got->score >= 0.85 && contacts::_norm(got->name) != me) return true;
    }
    return false;
  } catch (const std::exception& e) {
    print::tagged("doosre naam ki jaanch nahi ho payi", _printed(e), 120);
    return false;
  }
}

bool _name_from_user_core(std::string_view name, std::string_view said) {
  std::string who = text::strip(name);
  if (who.empty() || text::strip(said).empty()) return true;
  std::string who_low = text::lower(who);
  if (text::lower(text::strip(agent::_current.get_str("confirmed_name"))) == who_low) return true;
  if (_from_user(who, said)) return true;

  try {
    std::string target = contacts::kin(who);
    if (target.empty()) target = who;
    target = text::lower(text::strip(target));
    for (const std::string& w : _words(said))
      if (text::lower(text::strip(contacts::kin(w))) == target) return true;
  } catch (const std::exception&) {
    // a broken family-word table only skips this way of matching
  }

  std::string last = text::lower(text::strip(agent::_last_contact.get_str("name")));
  if (!last.empty() && last == who_low && !_names_someone_else(said, who)) return true;

  try {
    std::string nk = contacts::_norm(who);
    std::string ns = contacts::_skeleton(who);
    std::vector<std::string> words = _words(said);
    similarity::SequenceMatcher sm;
    sm.set_seq1(nk);
    for (size_t i = 0; i < words.size(); ++i) {
      for (size_t j = 1; j <= 3; ++j) {
        std::string chunk = words[i];
        for (size_t k = i + 1; k < std::min(words.size(), i + j); ++k) chunk += " " + words[k];
        std::string ck = contacts::_norm(chunk);
        if (text::len(ck) < 3) continue;
        if (ck == nk) return true;
        if (text::len(ns) >= 2 && contacts::_skeleton(chunk) == ns) return true;
        sm.set_seq2(ck);
        if (sm.ratio() >= 0.8) return true;
      }
    }
  } catch (const std::exception& e) {
    print::tagged("naam ka dhwani-milan nahi ho paya", _printed(e), 160);
    return false;
  }
  return false;
}

bool _name_from_user(std::string_view name, std::string_view said) {
  if (agent::_current.get_bool("live")) return true;
  return _name_from_user_core(name, said);
}

std::string _wrong_name_reply(std::string_view who, std::string_view said) {
  std::string nm = text::strip(who);
  std::string low = text::lower(said);
  bool near = false;
  try {
    std::vector<std::string> low_words = _words(low);
    for (const std::string& w : _words(nm)) {
      if (text::len(w) < 3) continue;
      if (text::contains(low, w) || !similarity::get_close_matches(w, low_words, 1, 0.7).empty()) {
        near = true;
        break;
      }
    }
  } catch (const std::exception&) {
    near = false;
  }
  if (near) return "You did not say '" + text::cut(nm, 40) + "', sir -- I did nothing. Please say the name again.";
  return "I did not catch that, sir. Please say it again.";
}

}  // namespace messaging
