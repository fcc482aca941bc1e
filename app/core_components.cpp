// The assistant's components as the self-test loads them, in the order of their names. Loading
// one does its one-time start-up work: the tables and patterns it builds on first use.
#include "app/selftest.h"

#include "core/agent/grammar/grammar.h"
#include "core/agent/tables/tools.h"
#include "core/agent/tables/words.h"
#include "core/learned/trace.h"

namespace vantorix_main {

namespace {

void load_agent() {
  (void)agent::TOOLS.size();
  (void)agent::WAKE_RE();
  (void)agent::CHATTER_RE();
  (void)agent::SEND_STRONG();
  (void)agent::SEND_RE();
  (void)agent::SEND_RE2();
  (void)agent::SEND_RE3();
  (void)agent::SEND_NOARG_RE();
  (void)agent::OPEN_SEND_RE();
  (void)agent::OPEN_ONLY_RE();
  (void)agent::READ_STRONG_RE();
  (void)agent::CMD_SHAPE_RE();
  (void)agent::CMD_THING_RE();
  (void)agent::CMD_DO_RE();
  (void)agent::CHAT_STOP();
  (void)agent::NOT_A_PERSON();
  (void)agent::RECIP_SPLIT();
  (void)agent::CLICK_TRIGGER();
  (void)agent::CLICK_CMD();
  (void)agent::DEV_PHONE_RE();
  (void)agent::DEV_PC_RE();
  (void)agent::PC_WORD_RE();
  (void)agent::FOCUS_WORD_RE();
  (void)agent::FOCUS_OFF_RE();
  (void)agent::FOCUS_FILLER_RE();
  (void)agent::PHONE_AT_RE();
  (void)agent::YES_RE();
  (void)agent::NO_RE();
  (void)agent::CALL_WORD_RE();
  (void)agent::END_CALL_RE();
  (void)agent::SCREEN_NOISE_RE();
  (void)agent::ORDINAL_TAP_RE();
  (void)agent::NEXT_SONG_RE();
  (void)agent::CLOSE_YT_RE();
  (void)agent::WEB_TOPIC_RE();
  (void)agent::NOTEPADISH_RE();
  (void)agent::WEB_WRITE_RE();
  (void)agent::PHONE_CLOSE_RE();
  (void)agent::SCROLL_WORD_RE();
  (void)agent::SCROLL_UP_RE();
  (void)agent::SCROLL_DOWN_RE();
}

}  // namespace

const std::vector<Component>& CORE_COMPONENTS() {
  static const std::vector<Component> list = {
      {"agent", load_agent},
      {"brains", [] {}},
      {"bridge", [] {}},
      {"learned", [] { (void)trace::on(); }},
  };
  return list;
}

}  // namespace vantorix_main
