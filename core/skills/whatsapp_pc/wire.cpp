#include "core/skills/whatsapp_pc/wire.h"

#include "core/agent/whatsapp_pc_face.h"
#include "core/skills/whatsapp_pc/vision.h"
#include "core/skills/whatsapp_pc/whatsapp.h"

namespace whatsapp_pc {

namespace {

// The screen tools promise an answer: a model that cannot be asked is one more unreadable screen.
template <class T, class Fn>
T or_unread(Fn&& fn, T unread) {
  try {
    return fn();
  } catch (const std::exception& e) {
    vision::_failed(e);
    return unread;
  }
}

constexpr const char* UNREAD = "Could not read the screen.";

}  // namespace

void wire(wiring::Registry& r) {
  // Each operation traces itself, so no slot traces it a second time.
  r.install(seams::whatsapp_pc,
            {
                .see_and_click = [](const std::string& where) { return vision::see_and_click(where); },
                .find_and_click = [](const std::string& where) { return vision::find_and_click(where); },
                .see_screen = [] { return or_unread([] { return vision::see_screen(); }, std::string(UNREAD)); },
                .inspect =
                    [](const std::string& q) {
                      return or_unread([&] { return vision::inspect(q); }, seams::ScreenRead{false, UNREAD});
                    },
                .send = [](const std::string& to, const std::string& message) { return whatsapp_send(to, message); },
                .contact_options = [](const std::string& query) { return whatsapp_contact_options(query); },
                .open_chat = [](const std::string& name) { return open_chat_with(name); },
                .call = [](const std::string& who, bool video) { return whatsapp_call(who, video); },
                .send_open_chat = [](const std::string& message) { return send_open_chat(message); },
                .clear_search = [] { return whatsapp_clear_search(); },
            });
  r.warm("whatsapp_pc.ROW_HEAD", [] { (void)ROW_HEAD(); });
  r.warm("whatsapp_pc.ROW_TAIL", [] { (void)ROW_TAIL(); });
  r.warm("whatsapp_pc.NOT_A_NAME", [] { (void)NOT_A_NAME(); });
  r.warm("whatsapp_pc.COMPOSE_RE", [] { (void)COMPOSE_RE(); });
}

}  // namespace whatsapp_pc
