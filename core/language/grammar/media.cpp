// The search text of a song or video request.
#include "base/text.h"
#include "core/language/grammar/grammar.h"

namespace agent {

std::string _song_query(std::string_view low) {
  static const re::Pattern open_yt(R"(\b(?:open|kholo|khol|on)\s+(?:youtube|yt|you\s*tube)\b)");
  static const re::Pattern yt(R"(\b(?:youtube|yt|you\s*tube)\b)");
  static const re::Pattern verb(R"(\b)" + std::string(PLAY_VERB) + R"(\b)");
  static const re::Pattern noise(R"(\b)" + std::string(QUERY_NOISE) + R"(\b)");
  static const re::Pattern junk(R"([^\w\p{M}\s&'.-])");
  static const re::Pattern lead_open(R"(^(?:open|kholo|khol)\s+)");

  std::string q = _padded(low);
  q = open_yt.sub(" ", q);
  q = yt.sub(" ", q);
  q = verb.sub(" ", q);
  q = noise.sub(" ", q);
  q = text::strip(_blank_others(q, junk, "&'.-"));
  return text::strip(lead_open.sub("", q));
}

}  // namespace agent
