// The phone mention, the device of the turn, the media rules, and the device branch.
#include "base/text.h"
#include "core/agent/calling_face.h"
#include "core/agent/devices_face.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/agent/repair_face.h"
#include "core/agent/text_types.h"
#include "core/language/tables/words.h"
#include "core/router/rules.h"

namespace router {

const re::Pattern& ON_PHONE_RE() {
  static const re::Pattern p(
      R"(^(?:phone|phon|fone|fon|phn|mobile|mobail|mobil|android|cell)\s*(?:pe|par|pr|mein|me|main|on)?\s+(?P<rest>.+)$)");
  return p;
}

const re::Pattern& REC_RE() {
  static const re::Pattern p(
      R"(\b(?:recording|record|rikording|screen\s*record)\b(?:(?P<off>[^.]{0,18}\b(?:band|bandh|stop|ruk|khatam|off)\b)|(?P<ask>[^.]{0,18}\b(?:chal|status|haal|kitni)\b))?)",
      re::I);
  return p;
}

// Stop and status words anywhere in the command, for when neither group of REC_RE took part.
const re::Pattern& REC_STOP_RE() {
  static const re::Pattern p(R"(\b(?:band|bandh|stop|ruk|khatam|off)\b)");
  return p;
}
const re::Pattern& REC_STATUS_RE() {
  static const re::Pattern p(R"(\b(?:chal|status|haal|kitni)\b)");
  return p;
}

const re::Pattern& CLOSE_NOT_APP_RE() {
  static const re::Pattern p(
      R"(\b(?:tab|tabs|call|gaana|gana|song|music|mic|mike|awaaz|awaj|light|bulb|fan|pankha|door|darwaza|mode|all|sab|sabhi|saare|sare|everything|listening|sunna)\b)",
      re::I);
  return p;
}

Step phone_mention(Turn& t) {
  // 1. A command that names the phone goes to the phone-mode router first.
  std::optional<std::string> rest;
  std::optional<bool> focused;  // asked once when nothing runs before the second ask
  if (auto m = ON_PHONE_RE().match(t.low)) {
    rest = text::strip(m->group("rest"));
    t.said_phone = true;
  } else {
    rest = agent::_strip_phone_at(t.low);
    t.said_phone = rest.has_value();
    if (!t.said_phone) {
      focused = agent::_phone_focused(t.low);
      if (*focused) rest = text::strip(t.orig);
    }
  }
  if (rest && !rest->empty()) {
    focused.reset();  // the phone-mode router may change what has the focus
    if (agent::MaybeText r = seams::phone_mode->route_on_phone(*rest)) return answer(std::move(r));
    if (t.said_phone) {
      t.orig = *rest;
      if (!t.before_phone_cut) t.before_phone_cut = std::move(t.low);
      t.low = text::lower(*rest);
      agent::_current.set_text("text", t.low);
    }
  }

  // 2. The device of the turn, for every later rule and skill of this turn.
  bool phone = t.said_phone || (focused ? *focused : agent::_phone_focused(t.low));
  agent::_ask_dev.set("dev", phone ? "phone" : "pc");
  agent::_ask_dev.set("at", t.now);

  // 3. Screen recording.
  if (auto m = REC_RE().search(t.low)) {
    std::string mode = "start";
    if (m->has("off"))
      mode = "stop";
    else if (m->has("ask"))
      mode = "status";
    else if (REC_STOP_RE().search(t.low))
      mode = "stop";
    else if (REC_STATUS_RE().search(t.low))
      mode = "status";
    return answer(tool("screen_record", {{"what", mode}}));
  }
  // 4. Next song, 5. close YouTube.
  if (agent::NEXT_SONG_RE().search(t.low)) return answer(tool("next_song"));
  if (agent::CLOSE_YT_RE().search(t.low)) return answer(tool("close_youtube"));
  return pass();
}

Step device_branch(Turn& t) {
  if (agent::_target_dev(t.now) == "phone") {
    if (agent::MaybeText r = seams::phone_mode->scroll_or_type(t.orig, t.low)) return answer(std::move(r));
    if (agent::MaybeText r = seams::phone_mode->call_or_search(t.orig, t.low)) return answer(std::move(r));
    t.phone_branch = true;
    return pass();
  }
  bool question = t.question;

  // PC scroll.
  if (agent::SCROLL_WORD_RE().search(t.low) && !question) {
    agent::MaybeText sd = seams::repair->scroll_direction(t.low);
    if (sd == std::string("up") || sd == std::string("down")) return answer(tool("scroll_page", {{"direction", *sd}}));
  }
  // PC close of one named window or app.
  if (agent::PHONE_CLOSE_RE().search(t.low) && !question && word_count(t.low) <= 8 &&
      !CLOSE_NOT_APP_RE().search(t.low)) {
    agent::MaybeText ct = seams::device_tools->pc_close_target(t.low, false);
    if (ct && !ct->empty()) return answer(tool("close_app", {{"name", *ct}}));
  }
  // Chat-app video or voice call.
  auto [vwho, vkind] = seams::calling->parse_video_call(t.orig);
  if (vwho && !vwho->empty() && !question)
    return answer(tool("call_anyone", {{"who", *vwho}, {"kind", vkind.value_or("")}}));
  // The search parse, for the site-search rules right after.
  std::tie(t.q, t.app) = seams::phone_mode->parse_search(t.orig);
  return pass();
}

}  // namespace router
