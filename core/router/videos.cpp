// Answers to the last video list, and song requests.
#include <algorithm>

#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/router/rules.h"

namespace router {

const re::Pattern& ABOUT_MEDIA() {
  static const re::Pattern p(
      R"(\b(samri|summary|summarise|summarize|saaransh|saransh|matlab|kya\s*(hai|hua|bol|keh|chal|ho\s*raha)|batao|bata|samjha|samjhao|is\s*video|us\s*video|isme|ismein|usme|iske\s*bare|uske\s*bare|about\s*this|what\s*is\s*this|padho|padh)\b)",
      re::I);
  return p;
}

ROUTER_PATTERN(WHOLE_NEXT_RE, R"((agla|aage|next|aur|more|agle)[!.\s]*)")
ROUTER_PATTERN(NEXT_WORD_RE, R"(\b(agla|agle|aage|next|more|aur|aor|core|our|baki|dusre|doosre)\b)")
ROUTER_PATTERN(OPTIONS_WORD_RE, R"(\b(option|options|video|videos|gaane|gaana|dikha|dikhao|bata|batao)\b)")
ROUTER_PATTERN(OTHER_CMD_RE,
               R"(\b(search|likh\w*|note\s?pad|notpaid|khol\w*|open|message|call|bhej\w*|rate|news|mausam|weather)\b)")
ROUTER_PATTERN(PLAY_WORD_RE, R"((chala|laga|play|baja|bajao|wala|number|option|sunao|suna))")
ROUTER_PATTERN(BARE_NUMBER_RE, R"(\s*(number|numbr|option|no\.?)\s*[.!]*\s*)")
ROUTER_PATTERN(SONG_WORD_RE, R"(\b(gaana|gana|gaane|song|video)\b)")
ROUTER_PATTERN(PLAY_VERB_RE, R"(\b(sunao|suna\s*do|chalao|chala\s*do|lagao|laga\s*do|bajao|baja\s*do|play|put\s*on)\b)")


Step video_rules(Turn& t) {
  // The list's length is all these rules need: the list itself is not copied each turn.
  const std::size_t vids = agent::_last_yt.list_size("vids");
  bool fresh = t.now - agent::_last_yt.get_num("at") < agent::LIST_LIFE;
  if (vids > 0 && fresh) {
    // 1. The next batch of options.
    if (WHOLE_NEXT_RE().fullmatch(t.low) ||
        (NEXT_WORD_RE().search(t.low) && OPTIONS_WORD_RE().search(t.low) && word_count(t.low) <= 6 &&
         !OTHER_CMD_RE().search(t.low)))
      return answer(tool("youtube_pick", {{"choice", "agla"}}));
    // 2. A number that picks one video.
    std::optional<int> n = agent::_pick_number(t.low);
    if (n && agent::_latest_question() == std::string("yt") &&
        (PLAY_WORD_RE().search(t.low) || word_count(t.low) <= 3))
      return answer(tool("youtube_pick", {{"choice", std::to_string(*n)}}));
    // 3. A bare "number".
    if (BARE_NUMBER_RE().fullmatch(t.low)) {
      size_t most = std::min<size_t>(vids, 5);
      return answer("Which number, sir? Say 1 to " + std::to_string(most) + ".");
    }
  }

  // 4. A song or video to play.
  if ((SONG_WORD_RE().search(t.low) || PLAY_VERB_RE().search(t.low)) && !ABOUT_MEDIA().search(t.low)) {
    std::string q = agent::_song_query(t.low);
    for (std::string_view now : {"seedha", "turant", "koi bhi"})
      if (text::contains(t.low, now)) return answer(tool("youtube_play", {{"query", q}}));
    if (text::len(q) >= 2) return answer(tool("youtube_options", {{"query", q}}));
  }
  return pass();
}

}  // namespace router
