// The router's entry: the turn record, the lifetimes of offered lists, the paused screen task.
#include <cstdint>

#include "base/print.h"
#include "base/text.h"
#include "base/trace.h"
#include "core/agent/agents_face.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/language/grammar/grammar.h"
#include "core/router/router.h"

namespace router {

using agent::_turn;

std::map<std::string, ListMark> LISTS;

const re::Pattern& UNCAUGHT_RE() {
  static const re::Pattern p(R"(^\W*I did not catch that)", re::I);
  return p;
}

const re::Pattern& GENERIC_Q_RE() {
  static const re::Pattern p(
      R"(what would you like|how (?:can|may) i (?:help|assist)|what should i do|what can i do|please (?:say|repeat)|listening)",
      re::I);
  return p;
}

namespace {

// UNCAUGHT_RE by hand where it reads only ASCII: the pattern's leading \W* takes the run of
// characters that are no letter, digit or _, and "I did not catch that" follows it in any case
// (no other character matches one of its letters without case). A reply that opens with other
// characters goes to the pattern.
bool uncaught(std::string_view reply) {
  size_t i = 0;
  for (; i < reply.size(); ++i) {
    auto c = static_cast<unsigned char>(reply[i]);
    if (c >= 0x80) return UNCAUGHT_RE().match(reply).has_value();
    if (text::is_ascii_word(static_cast<char>(c))) break;
  }
  constexpr std::string_view said = "i did not catch that";
  if (reply.size() - i < said.size()) return false;
  for (size_t k = 0; k < said.size(); ++k) {
    char c = reply[i + k];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != said[k]) return false;
  }
  return true;
}

// What a list's record last said, and its version then: a turn asks twice, and most turns no
// list changes at all.
struct ListSeen {
  std::uint64_t version = UINT64_MAX;
  bool live = false;
  double at = 0.0;
};

}  // namespace

std::vector<std::pair<std::string, double>> _live_lists() {
  std::vector<std::pair<std::string, double>> out;
  const std::vector<agent::OpenList>& lists = agent::open_lists();
  thread_local std::vector<ListSeen> seen(lists.size());
  for (size_t i = 0; i < lists.size(); ++i) {
    const agent::OpenList& l = lists[i];
    // The version is read first: a write after it makes the next turn read the record again.
    std::uint64_t v = l.record->version();
    if (seen[i].version != v) {
      bool live = l.record->get_bool(l.key_field);
      seen[i] = ListSeen{v, live, live ? l.record->get_num("at") : 0.0};
    }
    if (seen[i].live) out.emplace_back(std::string(l.name), seen[i].at);
  }
  try {
    if (std::optional<double> at = agent::choices()->offered_at()) out.emplace_back("choices", *at);
  } catch (const std::exception&) {
    // An unreadable numbered offer counts as not offered.
  }
  return out;
}

void _kill_list(std::string_view name) {
  if (name == "choices") {
    agent::choices()->clear();
    return;
  }
  for (const agent::OpenList& l : agent::open_lists())
    if (l.name == name) {
      l.record->reset();
      return;
    }
}

void _note_reply(const std::string& reply) {
  std::string r = text::rstrip(reply);
  _turn.set("asked", text::endswith(r, "?") && !GENERIC_Q_RE().search(r));
}

Reply _fast_route_untraced(const std::string& text) {
  long long prev = static_cast<long long>(_turn.get_num("n"));
  bool prev_acted = _turn.get_bool("acted") || agent::_current.get_bool("tool_ran");

  // A list offered in an earlier turn dies once the turn after it acted on something else.
  for (const auto& [name, at] : _live_lists()) {
    auto it = LISTS.find(name);
    if (it == LISTS.end() || it->second.at != at)
      LISTS[name] = ListMark{at, prev};
    else if (it->second.turn < prev && prev_acted)
      _kill_list(name);
  }
  _turn.set("n", prev + 1);
  _turn.set_flag("acted", false);

  bool goal_wait = false;
  try {
    goal_wait = seams::screen_agents->pending() && seams::screen_agents->pending_kind() == std::string("goal");
  } catch (const std::exception&) {
    goal_wait = false;
  }

  Reply out = _fast_route_inner(text);

  if (goal_wait) {
    try {
      if (out) {
        // A task the route itself started may be waiting for the user now: only the take-over
        // still waiting for its goal is ended.
        if (seams::screen_agents->pending() && seams::screen_agents->pending_kind() == std::string("goal"))
          (void)seams::screen_agents->cancel();
      } else {
        out = seams::screen_agents->resume(agent::_strip_wake(text));
      }
    } catch (const std::exception& e) {
      print::tagged("vision ka ruka kaam nahi sambhla", e.what(), 120);
    }
  }

  std::vector<std::pair<std::string, double>> live = _live_lists();
  long long n = prev + 1;
  for (const auto& [name, at] : live) {
    auto it = LISTS.find(name);
    if (it == LISTS.end() || it->second.at != at) LISTS[name] = ListMark{at, n};
  }
  for (auto it = LISTS.begin(); it != LISTS.end();) {
    bool still = false;
    for (const auto& l : live) still = still || l.first == it->first;
    it = still ? std::next(it) : LISTS.erase(it);
  }

  if (out && !uncaught(*out)) _turn.set_flag("acted", true);
  return out;
}

// Traced here rather than at the face, so a turn routed by any caller writes its lines.
Reply _fast_route(const std::string& text) {
  return trace::call("agent._fast_route", [&] { return _fast_route_untraced(text); }, text);
}

}  // namespace router
