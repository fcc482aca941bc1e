#include "core/router/wire.h"

#include "core/agent/router_face.h"
#include "core/router/router.h"
#include "core/router/rules.h"

namespace router {

void wire(wiring::Registry& r) {
  r.install(seams::router, {.fast_route = _fast_route, .note_reply = _note_reply});

  const std::pair<const char*, const re::Pattern& (*)()> patterns[] = {
      {"UNCAUGHT_RE", UNCAUGHT_RE},         {"GENERIC_Q_RE", GENERIC_Q_RE},
      {"ON_PHONE_RE", ON_PHONE_RE},         {"REC_RE", REC_RE},
      {"REC_STOP_RE", REC_STOP_RE},         {"REC_STATUS_RE", REC_STATUS_RE},
      {"CLOSE_NOT_APP_RE", CLOSE_NOT_APP_RE}, {"CLICK_THEN_TYPE_RE", CLICK_THEN_TYPE_RE},
      {"PRESS_WORD_RE", PRESS_WORD_RE},     {"OPEN_VERB_RE", OPEN_VERB_RE},
      {"PHONE_WORD_RE", PHONE_WORD_RE},     {"CHOICE_WORD_RE", CHOICE_WORD_RE},
      {"ALL_WORD_RE", ALL_WORD_RE},         {"TAB_WORD_RE", TAB_WORD_RE},
      {"CLOSE_WORD_RE", CLOSE_WORD_RE},     {"CANCEL_WORD_RE", CANCEL_WORD_RE},
      {"DIALOG_WORD_RE", DIALOG_WORD_RE},   {"DIALOG_CLOSE_RE", DIALOG_CLOSE_RE},
      {"MEDIA_MSG_RE", MEDIA_MSG_RE},       {"REPLY_FORM_RE", REPLY_FORM_RE},
      {"REPLY_FORM2_RE", REPLY_FORM2_RE},   {"ABOUT_MEDIA", ABOUT_MEDIA},
      {"WHOLE_NEXT_RE", WHOLE_NEXT_RE},     {"NEXT_WORD_RE", NEXT_WORD_RE},
      {"OPTIONS_WORD_RE", OPTIONS_WORD_RE}, {"OTHER_CMD_RE", OTHER_CMD_RE},
      {"PLAY_WORD_RE", PLAY_WORD_RE},       {"BARE_NUMBER_RE", BARE_NUMBER_RE},
      {"SONG_WORD_RE", SONG_WORD_RE},       {"PLAY_VERB_RE", PLAY_VERB_RE},
      {"NON_WORD_RE", NON_WORD_RE},         {"FOLLOW_WORD_RE", FOLLOW_WORD_RE},
      {"LEADING_SEARCH_RE", LEADING_SEARCH_RE},
      {"STOP_SONG_RE", STOP_SONG_RE},
      {"ANOTHER_SONG_RE", ANOTHER_SONG_RE},
      {"PAGE_Q_RE", PAGE_Q_RE},
      {"PAGE_ASK_RE", PAGE_ASK_RE},
      {"FORGET_RE", FORGET_RE},
      {"NUM_CONFIRM_CMD_RE", NUM_CONFIRM_CMD_RE},
      {"VISION_CMD_RE", VISION_CMD_RE},
      {"SCREEN_WORD_RE", SCREEN_WORD_RE},
      {"CAPTURE_WORD_RE", CAPTURE_WORD_RE},
      {"LOOK_WORD_RE", LOOK_WORD_RE},
      {"DEVICE_WORD_RE", DEVICE_WORD_RE},
      {"OTHER_OBJECT_RE", OTHER_OBJECT_RE},
      {"WHICH_WORD_RE", WHICH_WORD_RE},
      {"DEVICE_COUNT_RE", DEVICE_COUNT_RE},
      {"CONTACT_WORD_RE", CONTACT_WORD_RE},
      {"CONTACT_COUNT_RE", CONTACT_COUNT_RE},
      {"PHONE_NAME_RE", PHONE_NAME_RE},
      {"AI_WORD_RE", AI_WORD_RE},
      {"REPLY_WORD_RE", REPLY_WORD_RE},
      {"AUTO_REPLY_RE", AUTO_REPLY_RE},
      {"SAVE_NUM_RE", SAVE_NUM_RE},
      {"YES_SEND_RE", YES_SEND_RE},
      {"PLAIN_YES_RE", PLAIN_YES_RE},
      {"CHAT_CALL_RE", CHAT_CALL_RE},
      {"NOT_WORD_OR_SPACE_RE", NOT_WORD_OR_SPACE_RE},
      {"CHAT_OPEN_VERB_RE", CHAT_OPEN_VERB_RE},
      {"CHAT_NOUN_RE", CHAT_NOUN_RE},
      {"READ_INTENT", READ_INTENT},
      {"CLEAR_WORD_RE", CLEAR_WORD_RE},
      {"SEARCH_FOR_RE", SEARCH_FOR_RE},
      {"SEARCH_FOR2_RE", SEARCH_FOR2_RE},
      {"EXCLUDED_CHAT_RE", EXCLUDED_CHAT_RE},
      {"CHAT_WORD_RE", CHAT_WORD_RE},
      {"CHECK_WORD_RE", CHECK_WORD_RE},
      {"MESSAGE_WORD_RE", MESSAGE_WORD_RE},
      {"CHECK_TAIL_RE", CHECK_TAIL_RE},
      {"LEADING_FILLER_RE", LEADING_FILLER_RE},
      {"LEFT_MESSAGE_RE", LEFT_MESSAGE_RE},
      {"SERVICE_RE", SERVICE_RE},
  };
  for (const auto& [name, get] : patterns) r.warm(std::string("router.") + name, [get = get] { (void)get(); });
}

}  // namespace router
