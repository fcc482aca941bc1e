#include "core/skills/calling/wire.h"

#include "core/agent/calling_face.h"
#include "core/language/tables/vocab.h"
#include "core/skills/calling/calling.h"

namespace calling {

namespace {

std::string first_arg(const std::vector<pyprint::Value>& a) { return a.empty() ? std::string() : a[0].s; }

}  // namespace

void wire(wiring::Registry& r) {
  r.tool("phone_find_contact", [](const json& a) { return phone_find_contact(agent::text_arg(a, "name")); });
  r.tool("contact_pick", [](const json& a) { return contact_pick(agent::text_arg(a, "choice")); });
  r.tool("phone_end_call", [](const json& a) { return phone_end_call(agent::text_arg(a, "which")); });
  r.tool("ai_call", [](const json& a) { return ai_call(agent::text_arg(a, "who"), agent::text_arg(a, "goal")); });
  r.tool("phone_call", [](const json& a) { return phone_call(agent::text_arg(a, "number"), agent::text_arg(a, "which")); });

  r.install(seams::calling,
            {
                .phone_contacts = [](bool fresh) { return phone_contacts(fresh); },
                .phone_contact_matches =
                    [](std::string_view name, int limit) {
                      seams::PhoneContactRows out;
                      for (const Candidate& c : _phone_contact_matches(name, limit)) out.emplace_back(c.name, c.number);
                      return out;
                    },
                .parse_video_call = [](const std::string& t) { return _parse_video_call(t); },
                .parse_ai_call =
                    [](const std::string& t) -> seams::MaybePair {
                      if (auto got = _parse_ai_call(t)) return {got->first, got->second};
                      return {};
                    },
                .pending_call_answer = [](const std::string& low) { return _pending_call_answer(low); },
                .pending_msg_answer = [](const std::string& low) { return _pending_msg_answer(low); },
                .pending_other_name = [](const std::string& orig) { return _pending_other_name(orig); },
                .message_is_name = [](const std::string& msg) { return _message_is_name(msg); },
            },
            {{"core.agent", "_parse_video_call",
              [](const std::vector<pyprint::Value>& a) { return pyprint::Value(_parse_video_call(first_arg(a))); }},
             {"core.agent", "_parse_ai_call",
              [](const std::vector<pyprint::Value>& a) { return pyprint::Value(_parse_ai_call(first_arg(a))); }}});
  r.warm("agent.app_key_in", [] { agent::app_key_in(""); });
}

}  // namespace calling
