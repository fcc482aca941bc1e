// The assistant's components as the self-test loads them, in the order of their names. Loading
// one does its one-time start-up work: the tables and patterns it builds on first use.
#include "app/selftest.h"

#include "core/agent/grammar.h"
#include "core/agent/tools.h"
#include "core/agent/words.h"
#include "core/learned/trace.h"

namespace vantorix_main {

namespace {

void load_agent() {
  (void)agent::TOOLS.size();
  (void)agent::_WAKE_RE();
  (void)agent::_CHATTER_RE();
  (void)agent::_SEND_STRONG();
  (void)agent::_SEND_RE();
  (void)agent::_SEND_RE2();
  (void)agent::_SEND_RE3();
  (void)agent::_SEND_NOARG_RE();
  (void)agent::_OPEN_SEND_RE();
  (void)agent::_OPEN_ONLY_RE();
  (void)agent::_READ_STRONG_RE();
  (void)agent::_CMD_SHAPE_RE();
  (void)agent::_CMD_THING_RE();
  (void)agent::_CMD_DO_RE();
  (void)agent::_CHAT_STOP();
  (void)agent::_NOT_A_PERSON();
  (void)agent::_RECIP_SPLIT();
  (void)agent::_CLICK_TRIGGER();
  (void)agent::_CLICK_CMD();
  (void)agent::_DEV_PHONE_RE();
  (void)agent::_DEV_PC_RE();
  (void)agent::_PC_WORD_RE();
  (void)agent::_FOCUS_WORD_RE();
  (void)agent::_FOCUS_OFF_RE();
  (void)agent::_FOCUS_FILLER_RE();
  (void)agent::_PHONE_AT_RE();
  (void)agent::_YES_RE();
  (void)agent::_NO_RE();
  (void)agent::_CALL_WORD_RE();
  (void)agent::_END_CALL_RE();
  (void)agent::_SCREEN_NOISE_RE();
  (void)agent::_ORDINAL_TAP_RE();
  (void)agent::_NEXT_SONG_RE();
  (void)agent::_CLOSE_YT_RE();
  (void)agent::_WEB_TOPIC_RE();
  (void)agent::_NOTEPADISH_RE();
  (void)agent::_WEB_WRITE_RE();
  (void)agent::_PHONE_CLOSE_RE();
  (void)agent::_SCROLL_WORD_RE();
  (void)agent::_SCROLL_UP_RE();
  (void)agent::_SCROLL_DOWN_RE();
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
