// The phone-mode router: one phone action for a command meant for the phone, or no value.
#include <fmt/printf.h>

#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/calling_face.h"
#include "core/agent/chat_apps_face.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/agent/repair_face.h"
#include "core/agent/text_types.h"
#include "core/language/tables/vocab.h"
#include "core/language/tables/words.h"
#include "core/agent/watchers_face.h"
#include "core/skills/phone_apps/phone_apps.h"

namespace phone_apps {

const re::Pattern& SONG_WORD_RE();

namespace {

const re::Pattern& PHONE_OPEN_RE() {
  static const re::Pattern p(R"(^(?P<app>.+?)\s+(?:khol(?:o|do|de|iye)?|open|chalu\s*kar(?:o|do)?|start)\s*$)");
  return p;
}

bool is_app_key(const std::string& s) { return agent::APP_PACKAGES.find(s) != nullptr; }

size_t word_count(const std::string& s) { return text::split(s).size(); }

MaybeText open_app(const std::string& app) { return _skill("phone_open_app", json{{"app", app}}); }

}  // namespace

MaybeText _route_on_phone(const std::optional<std::string>& rest_in) {
  static const re::Pattern open_word(R"(\b(?:khol\w*|open|chalu|start|laga\w*|kol|call)\b)", re::I);
  static const re::Pattern app_word(R"(\b(?:app|apps|application|game)\b)", re::I);
  static const re::Pattern all_word(R"(\b(?:all|sab|sabhi|saare|sare|everything|har)\b)");
  static const re::Pattern verb_first(R"(^(?:open|khol\w*|start|chalu\s*kar\w*)\s+(?P<app>.+?)\s*$)");
  static const re::Pattern open_filler(R"(\b(?:app|application|ko|please|plz|zara|jara|bhai|yaar|ji|bro)\b)");
  static const re::Pattern spaces(R"(\s+)");
  static const re::Pattern recording(R"(\b(?:recording|record|rikording|screen\s*record)\b)");
  const std::string rest = rest_in.value_or("");
  const std::string low = text::lower(text::strip(rest));
  if (low.empty()) return std::nullopt;
  if (agent::_is_question(low)) return std::nullopt;
  if (seams::chat_apps->parse_app_message(rest) || _parse_play_on_app(low)) return std::nullopt;
  if (auto chat = seams::chat_apps->parse_app_chat(rest))
    return _skill("_phone_open_chat", json{{"name", chat->second}, {"app", chat->first}});
  if (agent::END_CALL_RE().search(low)) return _skill("phone_end_call");
  auto [who, kind] = seams::calling->parse_video_call(low);
  if (who && !who->empty())
    return _skill("_whatsapp_call_on_phone", json{{"who", *who}, {"video", kind.value_or("") == "video"}});
  if (agent::CLOSE_YT_RE().search(low) || agent::PHONE_CLOSE_RE().search(low)) {
    // "recording band karo" stops the screen recording the router's own rule started.
    if (recording.search(low)) return std::nullopt;
    try {
      (void)seams::watchers->ad_watch_stop();
    } catch (const std::exception& e) {
      print::tagged("pehra band nahi hua", print::describe(e), 160);
    }
    if (all_word.search(low)) return _skill("phone_close_all");
    return _skill("phone_close_app", json{{"app", _close_name(low)}});
  }
  if (auto m = PHONE_OPEN_RE().match(low)) {
    std::string app = text::strip(m->group("app"));
    if (is_app_key(app) || text::count(app, ".") >= 2) return open_app(app);
  }
  if (is_app_key(low)) return open_app(low);
  if (SONG_WORD_RE().search(low) && !app_word.search(low)) return std::nullopt;
  if (MaybeText known = _phone_app_in(low); known && open_word.search(low)) return open_app(*known);

  auto m2 = PHONE_OPEN_RE().match(low);
  if (!m2) m2 = verb_first.match(low);
  std::string nm;
  if (m2) {
    nm = text::strip(spaces.sub(" ", open_filler.sub(" ", m2->group("app"))));
    if (!nm.empty() && !seams::phone_apps->phone_app_pkg(nm).empty()) return open_app(nm);
  }
  std::string cand = m2 ? nm : (word_count(low) <= 3 ? low : std::string());
  if (cand.empty() || text::len(cand) < 4 || word_count(cand) > 3 || agent::KNOWN_WORDS.contains(cand) ||
      (SONG_WORD_RE().search(cand) && !app_word.search(low)))
    return std::nullopt;
  std::vector<std::pair<double, std::string>> near;
  try {
    near = seams::phone_apps->phone_app_near(cand);
  } catch (const std::exception& e) {
    print::tagged("app ka milan nahi hua", print::describe(e), 120);
    near.clear();
  }
  double need = 0.8;
  if (!m2 && (text::contains(cand, " ") || text::len(cand) < 7 || seams::repair->name_token(cand))) need = 0.88;
  if (!near.empty() && near[0].first >= need && (near.size() == 1 || near[0].first - near[1].first >= 0.08))
    return open_app(near[0].second);
  return std::nullopt;
}

}  // namespace phone_apps
