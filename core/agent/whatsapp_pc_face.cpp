#include "core/agent/whatsapp_pc_face.h"

namespace seams {

WhatsappPc whatsapp_pc_stand_ins() {
  return {
      .see_and_click = [](const std::string& where) { return Clicked{false, "'" + where + "' is not on the screen, sir."}; },
      .find_and_click = [](const std::string& where) { return Clicked{false, "'" + where + "' is not on the screen, sir."}; },
      .see_screen = [] { return std::string("Could not read the screen."); },
      .inspect = [](const std::string&) { return ScreenRead{false, "Could not read the screen."}; },
      .send = [](const std::string&, const std::string&) {
        return std::string("I could not reach WhatsApp Desktop on this PC, sir -- I sent NOTHING.");
      },
      .contact_options = [](const std::string&) -> std::optional<std::vector<std::string>> {
        return std::vector<std::string>{};
      },
      .open_chat = [](const std::string& name) {
        return ChatOpened{false, "I could not find the chat search box, so " + name + "'s chat was NOT opened."};
      },
      .call = [](const std::string&, bool) {
        return CallPlaced{false, "WhatsApp Desktop is not on the screen, sir -- the call was NOT placed."};
      },
      .send_open_chat = [](const std::string&) {
        return std::string("I could not reach the chat app on this PC, sir -- I sent NOTHING.");
      },
      .clear_search = [] { return std::string("WhatsApp is not open."); },
  };
}

}  // namespace seams
