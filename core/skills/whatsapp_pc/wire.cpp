#include "core/skills/whatsapp_pc/wire.h"

#include "core/agent/app_neighbours.h"
#include "core/agent/chat_apps_neighbours.h"
#include "core/agent/devices_neighbours.h"
#include "core/pc/pc.h"
#include "core/pc/whatsapp.h"
#include "core/skills/whatsapp_pc/vision.h"
#include "core/skills/whatsapp_pc/whatsapp.h"

namespace whatsapp_pc {

namespace {

// The screen tools promise a sentence: a model that cannot be asked is one more unreadable screen.
template <class Fn>
std::string or_unread(Fn&& fn) {
  try {
    return fn();
  } catch (const std::exception& e) {
    vision::_failed(e);
    return "Could not read the screen.";
  }
}

}  // namespace

void wire(wiring::Registry& r) {
  pc::SEE_AND_CLICK_FN = [](const std::string& where) { return vision::see_and_click(where); };
  pc::WHATSAPP_SEND_FN = [](const std::string& to, const std::string& message) { return whatsapp_send(to, message); };
  pc::WHATSAPP_OPTIONS_FN = [](const std::string& query) { return whatsapp_contact_options(query); };
  pc::OPEN_CHAT_FN = [](const std::string& name) { return open_chat_with(name); };
  agent::pc_whatsapp_call.set([](const std::string& who, bool video) { return whatsapp_call(who, video); });
  agent::pc_send_open_chat.set([](const std::string& message) { return send_open_chat(message); });
  agent::whatsapp_clear_search.set([] { return whatsapp_clear_search(); });
  agent::vision::see_screen.set([] { return or_unread([] { return vision::see_screen(); }); });
  agent::vision::inspect.set([](const std::string& q) { return or_unread([&] { return vision::inspect(q); }); });
  r.warm("whatsapp_pc.ROW_HEAD", [] { (void)ROW_HEAD(); });
  r.warm("whatsapp_pc.ROW_TAIL", [] { (void)ROW_TAIL(); });
  r.warm("whatsapp_pc.NOT_A_NAME", [] { (void)NOT_A_NAME(); });
  r.warm("whatsapp_pc.COMPOSE_RE", [] { (void)COMPOSE_RE(); });
}

}  // namespace whatsapp_pc
