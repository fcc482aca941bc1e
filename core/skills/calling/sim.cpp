// SIM calls from the phones: by number (with its yes-or-no question) or by spoken name, and the
// hang-up.
#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/neighbours.h"
#include "core/agent/repair_face.h"
#include "core/language/tables/words.h"
#include "core/contacts/contacts.h"
#include "core/phones/phones.h"
#include "core/skills/calling/calling.h"
#include "core/skills/calling/internal.h"
#include "settings/config.h"

namespace calling {

namespace {

bool all_word(std::string_view which) {
  std::string w = text::lower(text::strip(which));
  return w == "all" || w == "sab" || w == "sabhi" || w == "sare" || w == "saare";
}

json ids_of(const phones::PhoneResults& done) {
  json ids = json::array();
  for (const auto& [id, ok] : done) ids.push_back(id);
  return ids;
}

void clear_call_question() {
  agent::_pending_call.reset();
  agent::_pending_call.set("goal", "");
}

}  // namespace

bool _confirm_numbers() {
  json on = agent::_number_confirm.get("on");
  if (!on.is_null()) return agent::truthy(on);
  return config::attrs().CONFIRM_NUMBER_CALL;
}

std::optional<std::string> _pending_call_answer(std::string_view low) {
  agent::Record& p = agent::_pending_call;
  std::string number = p.get_str("number");
  if (number.empty() || agent::now_seconds() - p.get_num("at") > agent::life::PENDING_CALL) return std::nullopt;
  std::string said(low);
  if (agent::YES_RE().match(said)) {
    std::string which = p.get_str("which");
    std::string goal_id = p.get_str("goal");
    clear_call_question();
    goal::DialFor carry(goal_id);
    return _dial_on_phone(number, number, which, true);
  }
  if (agent::NO_RE().match(said)) {
    goal::drop(p.get_str("goal"));
    clear_call_question();
    return "Cancelled, sir -- no call was made.";
  }
  return std::nullopt;
}

Dialled _dial(const std::string& name, const std::string& number, const std::string& which, bool confirmed) {
  if (name == number && !confirmed && _confirm_numbers() && !agent::_current.get_bool("live")) {
    agent::_pending_call.update(
        {{"number", number}, {"which", which}, {"at", agent::now_seconds()}, {"goal", goal::current()}});
    return {false, "Call " + number + ", sir? Say yes or no."};
  }
  json target = seams::app_control->phone_target(which);
  if (!all_word(which)) {
    std::string goal_id = goal::current();
    auto [one, ask] = one_phone(target, "the call", [name, number, goal_id] {
      goal::DialFor carry(goal_id);
      return _dial_on_phone(name, number, "", true);
    });
    if (ask && !ask->empty()) return {false, *ask};
    if (one && !one->empty()) target = *one;
  }
  phones::PhoneResults done = phones::call(number, target);
  if (done.empty()) return {true, "No phone is connected for calling, sir."};
  std::vector<std::string> ok;
  for (const auto& [id, good] : done)
    if (good) ok.push_back(id);
  if (ok.empty()) {
    std::string why = phones::last_error(ids_of(done));
    return {false,
            "The call to " + name + " did not go through on your phone, sir" + (why.empty() ? "" : " -- " + why) + "."};
  }
  std::string count = std::to_string(ok.size());
  std::string msg;
  if (!name.empty() && name != number) {
    agent::_last_contact.set("name", name);
    seams::repair->contact_used(name);
    msg = "Calling " + name + " (" + number + ") from " + count + " phone(s).";
  } else {
    msg = "Calling " + number + " from " + count + " phone(s).";
  }
  return {false, msg + goal::after_dial(name.empty() ? number : name, ok[0])};
}

std::string _dial_on_phone(const std::string& name, const std::string& number, const std::string& which,
                           bool confirmed) {
  return _dial(name, number, which, confirmed).said;
}

Dialled _call(const std::string& who, const std::string& which) {
  std::string raw = text::strip(who);
  std::string person = contacts::kin(raw);
  if (auto pick = _phone_sure_pick(raw, person)) {
    auto [name, number] = *pick;
    if (contacts::digit_count(name) >= 10) name = number;  // a spoken number: its question applies
    return _dial(name, number, which);
  }
  std::vector<Candidate> got = _phone_matches_for(raw).second;
  if (got.empty() && !_refresh_phone_contacts().empty()) got = _phone_matches_for(raw).second;
  std::vector<const Candidate*> exact;
  for (const Candidate& c : got)
    if (c.score >= EXACT) exact.push_back(&c);
  if (exact.size() == 1) return _dial(exact[0]->name, exact[0]->number, which);
  if (!got.empty()) {
    std::vector<std::string> names, numbers;
    for (const Candidate& c : got) {
      names.push_back(c.name);
      numbers.push_back(c.number);
    }
    _offer_contacts(person, names, numbers, "", "phone", "call");
    return {false, agent::_contact_question(names, "call")};
  }
  size_t n = phone_contacts().size();
  if (n)
    return {false, "No one like '" + person + "' is in your phone's " + std::to_string(n) +
                       " contacts, sir. Please say the name again."};
  return {false, "I could not read the contact list from your phone, sir."};
}

std::string _call_on_phone(const std::string& who, const std::string& which) { return _call(who, which).said; }

std::string phone_end_call(const std::string& which) {
  json target = seams::app_control->phone_target(which);
  phones::PhoneResults done = phones::press("endcall", target);
  if (phones::count_ok(done) > 0) return "Ended the call on your phone, sir.";
  std::string why = done.empty() ? "" : phones::last_error(ids_of(done));
  bool bridge = text::contains(text::lower(why), "bridge");
  for (const auto& [id, good] : done) bridge = bridge || text::startswith(id, "br-");
  if (bridge)
    return "Ending a call does not work through the Bridge app yet, sir -- please end it on the phone itself. "
           "The phone is connected.";
  return "I could not end the call on your phone, sir" + (why.empty() ? std::string() : " -- " + why) + ".";
}

Dialled _phone_call(const std::string& number, const std::string& which) {
  std::string raw = text::strip(number);
  if (contacts::digit_count(raw) >= 7) return _dial(raw, raw, which);
  if (!raw.empty()) return _call(raw, which);
  return {false, "Who should I call, sir?"};
}

std::string phone_call(const std::string& number, const std::string& which) { return _phone_call(number, which).said; }

}  // namespace calling
