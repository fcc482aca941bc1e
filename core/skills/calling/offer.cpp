// The one numbered contact offer: opening it, reading the answer, an answer that names somebody
// else, and carrying out the chosen contact by the offer's intent.
#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/trace.h"
#include "core/agent/frame.h"
#include "core/agent/whatsapp_pc_face.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/neighbours.h"
#include "core/language/tables/vocab.h"
#include "core/language/tables/words.h"
#include "core/contacts/contacts.h"
#include "core/pc/pc.h"
#include "core/pc/whatsapp.h"
#include "core/skills/calling/calling.h"
#include "core/skills/calling/internal.h"

namespace calling {

namespace {

std::vector<std::string> texts(const json& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const json& x : v) out.push_back(x.is_string() ? x.get<std::string>() : x.dump());
  return out;
}

// A record field as text, `def` when it is missing, none or empty.
std::string field_or(const agent::Record& r, std::string_view f, std::string_view def) {
  std::string s = r.get_str(f);
  return s.empty() ? std::string(def) : s;
}

// The value of a decimal digit of any script (digits come in runs of ten, zero first).
int digit_value(char32_t c) {
  char32_t start = c;
  while (start > 0 && text::isdecimal(start - 1) && c - start < 9) --start;
  return static_cast<int>((c - start) % 10);
}

// A whole integer numeral: an optional sign and decimal digits of any script.
std::optional<long> integer_numeral(std::string_view s) {
  std::u32string u = text::to_u32(s);
  size_t i = 0;
  bool neg = false;
  if (i < u.size() && (u[i] == U'+' || u[i] == U'-')) neg = u[i++] == U'-';
  if (i == u.size()) return std::nullopt;
  long v = 0;
  for (; i < u.size(); ++i) {
    if (!text::isdecimal(u[i])) return std::nullopt;
    if (v < 1000000000L) v = v * 10 + digit_value(u[i]);  // beyond that it is out of any list anyway
  }
  return neg ? -v : v;
}

}  // namespace

void _offer_contacts(const std::string& spoken, const std::vector<std::string>& options,
                     const std::vector<std::string>& numbers, const std::string& message, const std::string& where,
                     const std::string& intent, const std::optional<std::string>& asked) {
  agent::_pending_contact.update({{"spoken", spoken},
                                  {"message", message},
                                  {"options", options},
                                  {"numbers", numbers},
                                  {"where", where},
                                  {"intent", intent},
                                  {"at", agent::now_seconds()},
                                  {"asked", asked ? *asked : agent::_current.get_str("text")},
                                  {"goal", goal::current()}});
}

std::optional<long> _option_index(std::string_view choice, const std::vector<std::string>& options) {
  std::string s = text::strip(choice);
  if (auto n = integer_numeral(s)) return *n - 1;
  std::string low = text::lower(s);
  if (options.size() == 1 && agent::YES_RE().match(low)) return 0;
  if (auto n = agent::_pick_number(low); n && agent::_answer_shaped(low)) return *n - 1;
  std::string want = agent::_raw_key(s);
  if (want.empty()) return std::nullopt;
  std::vector<long> equal, near;
  for (size_t i = 0; i < options.size(); ++i) {
    std::string k = agent::_raw_key(options[i]);
    if (k == want) equal.push_back(static_cast<long>(i));
    // A name with no Latin letters has an empty key, which lies inside every answer: not a match.
    if (!k.empty() && (k.find(want) != std::string::npos || want.find(k) != std::string::npos))
      near.push_back(static_cast<long>(i));
  }
  if (equal.size() == 1) return equal[0];
  if (want.size() >= 3 && near.size() == 1) return near[0];
  return std::nullopt;
}

std::string _do_contact_intent(const std::string& intent, const std::string& name, const std::string& number,
                               const std::string& message) {
  if (intent == "call") return _dial_on_phone(name, number);
  if (intent == "wa_video" || intent == "wa_voice") return _wa_call_tap(name, number, intent == "wa_video");
  if (intent == "show") return name + ": " + number + ".";
  return _send_on_phone(name, number, message);
}

std::string contact_pick_untraced(const std::string& choice) {
  agent::Record& p = agent::_pending_contact;
  std::vector<std::string> options = texts(p.get("options"));
  if (options.empty()) return "I have not offered a contact list yet.";
  std::optional<long> i = _option_index(choice, options);
  if (!i || *i < 0 || *i >= static_cast<long>(options.size())) {
    p.set("at", agent::now_seconds());
    if (options.size() == 1) return "Did you mean " + options[0] + ", sir? Say yes or no.";
    if (i) return "There were not that many options, sir. Please say the number again.";
    return "Please say a number from 1 to " + std::to_string(options.size()) + ", sir.";
  }
  const std::string name = options[static_cast<size_t>(*i)];
  std::string spoken = field_or(p, "spoken", name);
  std::string message = field_or(p, "message", "");
  std::string where = field_or(p, "where", "pc");
  std::vector<std::string> numbers = texts(p.get("numbers"));
  std::string intent = field_or(p, "intent", "message");
  std::string goal_id = p.get_str("goal");

  contacts::learn(spoken, name);
  agent::_drop_pending_contact();
  agent::_last_contact.set("name", name);
  if (where == "phone" && *i < static_cast<long>(numbers.size())) {
    goal::DialFor carry(goal_id);
    return _do_contact_intent(intent, name, numbers[static_cast<size_t>(*i)], message);
  }
  return pc::or_could_not(pc::sending_to(name, message), [&] { return seams::whatsapp_pc->send(name, message); });
}

// Traced here rather than at the tool table, as every traced tool is.
std::string contact_pick(const std::string& choice) {
  return trace::call("agent.contact_pick", [&] { return contact_pick_untraced(choice); }, choice);
}

std::optional<std::string> _pending_other_name(std::string_view orig) {
  agent::Record& p = agent::_pending_contact;
  if (field_or(p, "where", "pc") != "phone") return std::nullopt;
  std::string said = text::strip(agent::_strip_wake(orig), " .!?,");
  std::vector<std::string> words = text::split(said);
  if (words.empty() || words.size() > 3) return std::nullopt;
  std::string low = text::lower(said);
  static const re::Pattern run(R"([a-z']+)");
  for (const std::string& w : run.findall(low))
    if (agent::NOT_A_NAME.contains(w) || agent::KNOWN_WORDS.contains(w)) return std::nullopt;
  if (agent::app_key_in(low)) return std::nullopt;

  std::vector<std::string> search = {said};
  if (words.size() == 1 && text::endswith(low, "s") && text::len(low) > 3)
    search.insert(search.begin(), text::slice(said, 0, -1));

  std::optional<std::pair<std::string, std::vector<Candidate>>> kept;
  std::optional<Candidate> sure;
  for (const std::string& c : search) {
    std::vector<Candidate> got;
    try {
      got = _phone_matches_for(c).second;
    } catch (const std::exception& e) {
      print::tagged("doosra naam nahi dhoondha", print::describe(e), 120);
      return std::nullopt;
    }
    if (got.empty()) continue;
    std::vector<Candidate> exact;
    for (const Candidate& x : got)
      if (x.score >= EXACT) exact.push_back(x);
    if (exact.size() == 1) {
      kept = {c, got};
      sure = exact[0];
      break;
    }
    if (!kept) kept = {c, got};
  }
  if (!kept) return std::nullopt;

  std::string intent = field_or(p, "intent", "message");
  std::string message = field_or(p, "message", "");
  if (sure && message.empty()) {
    agent::_drop_pending_contact();
    agent::_last_contact.set("name", sure->name);
    return _do_contact_intent(intent, sure->name, sure->number, message);
  }
  // A message is never sent to a name the user did not confirm: a sure new name is asked once.
  std::vector<std::string> names, numbers;
  if (sure) {
    names = {sure->name};
    numbers = {sure->number};
  } else {
    for (const Candidate& x : kept->second) {
      names.push_back(x.name);
      numbers.push_back(x.number);
    }
  }
  _offer_contacts(kept->first, names, numbers, message, "phone", intent);
  return agent::_contact_question(names, intent);
}

std::string _message_is_name(std::string_view msg) {
  std::string m = text::strip(msg, " .!?,");
  size_t n = text::split(m).size();
  if (n < 1 || n > 3 || agent::GREETING_WORDS.contains(text::lower(m))) return "";
  try {
    if (agent::_target_dev() == "phone") {
      std::vector<PhoneContact> hits = _phone_exact(m);
      if (!hits.empty()) {
        for (const PhoneContact& h : hits)
          if (h.first != hits[0].first) return text::title(m);
        return hits[0].first;
      }
    }
    if (contacts::family_of(m)) return text::title(m);
    std::optional<std::string> saved = contacts::lookup_exact(m);
    if (!saved) return "";
    if (contacts::digit_count(*saved) >= 10) return text::title(m);
    return *saved;
  } catch (const std::exception& e) {
    print::tagged("naam/message ka farak nahi dekh paya", print::describe(e), 120);
    return "";
  }
}

std::string phone_find_contact(const std::string& name) {
  std::vector<Candidate> got = _phone_contact_matches(name, 5);
  if (got.empty()) {
    size_t n = phone_contacts().size();
    if (n > 0)
      return "No one like '" + name + "' is in your phone's " + std::to_string(n) + " contacts, sir.";
    return "I could not read the contact list from your phone, sir.";
  }
  std::string said = agent::_current.get_str("text");
  std::string intent = agent::CALL_WORD_RE().search(said)   ? "call"
                       : agent::SEND_STRONG().search(said) ? "message"
                                                           : "show";
  std::vector<std::string> names, numbers;
  std::string out = "Found: ";
  for (size_t i = 0; i < got.size(); ++i) {
    names.push_back(got[i].name);
    numbers.push_back(got[i].number);
    out += (i ? "   " : "") + std::to_string(i + 1) + ") " + got[i].name;
  }
  _offer_contacts(name, names, numbers, "", "phone", intent, said);
  return out + "   -- say the number.";
}

}  // namespace calling
