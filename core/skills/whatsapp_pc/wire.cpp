#include "core/skills/whatsapp_pc/wire.h"

#include "base/trace.h"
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
  // Each slot traces its call under the name the developers follow it by.
  r.install(seams::whatsapp_pc,
            {
                // The click traces itself, so the slot does not trace it a second time.
                .see_and_click = [](const std::string& where) { return vision::see_and_click(where); },
                .find_and_click = [](const std::string& where) { return vision::find_and_click(where); },
                .see_screen =
                    [] {
                      return trace::call("vision.see_screen", [] {
                        return or_unread([] { return vision::see_screen(); }, std::string(UNREAD));
                      });
                    },
                .inspect =
                    [](const std::string& q) {
                      return trace::call(
                          "vision.inspect",
                          [&] { return or_unread([&] { return vision::inspect(q); }, seams::ScreenRead{false, UNREAD}); },
                          q);
                    },
                .send =
                    [](const std::string& to, const std::string& message) {
                      return trace::call("pc.whatsapp_send", [&] { return whatsapp_send(to, message); }, to, message);
                    },
                .contact_options =
                    [](const std::string& query) {
                      return trace::call("pc.whatsapp_contact_options", [&] { return whatsapp_contact_options(query); },
                                         query);
                    },
                .open_chat =
                    [](const std::string& name) {
                      return trace::call("pc.open_chat_with", [&] { return open_chat_with(name); }, name);
                    },
                .call = [](const std::string& who, bool video) { return whatsapp_call(who, video); },
                .send_open_chat =
                    [](const std::string& message) {
                      return trace::call("pc.send_open_chat", [&] { return send_open_chat(message); }, message);
                    },
                .clear_search =
                    [] { return trace::call("pc.whatsapp_clear_search", [] { return whatsapp_clear_search(); }); },
            });
  r.warm("whatsapp_pc.ROW_HEAD", [] { (void)ROW_HEAD(); });
  r.warm("whatsapp_pc.ROW_TAIL", [] { (void)ROW_TAIL(); });
  r.warm("whatsapp_pc.NOT_A_NAME", [] { (void)NOT_A_NAME(); });
  r.warm("whatsapp_pc.COMPOSE_RE", [] { (void)COMPOSE_RE(); });
}

}  // namespace whatsapp_pc
