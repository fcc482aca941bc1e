// A chat in a phone messenger opened end to end: the real routes, router and Agent; the people
// found offered by number on one turn and the pick opened on the next, on the fake phone.
#include <gtest/gtest.h>

#include "core/loop/agent.h"
#include "core/agent/chat_apps_face.h"
#include "core/agent/messaging_face.h"
#include "core/agent/router_face.h"
#include "core/agent/wiring.h"
#include "core/phones/wire.h"
#include "core/router/wire.h"
#include "core/skills/phone_apps/wire.h"
#include "core/skills/chat_apps/testing/screens.h"
#include "core/skills/chat_apps/wire.h"
#include "core/skills/messaging/wire.h"
#include "tests/testing/assistant.h"

namespace chat_apps {
namespace {

using namespace chat_apps::testing;

// The test harness fixes the data folder; it must be the first to do so in this program.
[[maybe_unused]] auto* const data_env = ::testing::AddGlobalTestEnvironment(new e2e::testing::DataFolder);

class ChatCommand : public ChatAppTest, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    ChatAppTest::SetUp();
    agent::NOW_FN = nullptr;  // the model loop keeps real time
    agent::SEND_WAIT = 0.0;
    start({.gemini_key = "AIza-e2e-chat-apps-key-00"});
    agent::TARGET_DEV_FN = [] { return std::string("phone"); };
    wiring::Registry r;
    phones::wire(r);
    router::wire(r);
    messaging::wire(r);
    phone_apps::wire(r);
    wire(r);
    agent::set_devices(std::make_shared<search::testing::ChosenPhones>(target));
    unbind_at_stop(r.bound_tools());
    srv();
  }
  void TearDown() override {
    stop();
    agent::TARGET_DEV_FN = nullptr;
    ChatAppTest::TearDown();
  }
  seams::Scoped<seams::Messaging> messaging_face{seams::messaging};
  seams::Scoped<seams::Router> router_face{seams::router};
  seams::Scoped<seams::ChatApps> chat_apps_face{seams::chat_apps};
};

TEST_F(ChatCommand, PeopleFoundAreOfferedAndThePickIsOpened) {
  front(INSTA);
  screen_in("", inbox({"Meera Joshi", "Meera Jain"}));
  step(row_tap(1), "", "chat");
  screen_in("chat", chat_with("Meera Jain"));
  rest_ok();
  // No app named: the messenger in front on the phone.
  EXPECT_EQ(reply("Meera ki chat kholo"),
            "Which one on Instagram, sir? 1) Meera Joshi   2) Meera Jain   -- say the number.");
  EXPECT_TRUE(taps().size() <= 1u);  // at most the search field: no person is tapped on a guess
  EXPECT_EQ(reply("2"), "Meera Jain's chat is open on Instagram on your phone, sir.");
  EXPECT_EQ(taps().back(), "550 590");
  EXPECT_EQ(agent::_last_contact.get_str("name"), "Meera Jain");
}

TEST_F(ChatCommand, AMessageInANamedMessengerIsSentInThePersonsChat) {
  front("com.android.launcher3");
  screen_in("", inbox({"Nisha Rao", "Karan"}));
  step(row_tap(1), "", "chat");
  screen_in("chat", chat_with("Karan"));
  step({"shell", "input", "text", "'hi'"}, "chat", "typed");
  screen_in("typed", chat_with("Karan", "hi"));
  step(SEND_TAP, "typed", "sent");
  screen_in("sent", chat_with("Karan", "Message...", "hi"));
  rest_ok();
  EXPECT_EQ(reply("send hi to Karan on instagram"), "Sent to Karan on your phone, sir: 'hi'.");
  EXPECT_EQ(taps().back(), "1005 2250");
}

}  // namespace
}  // namespace chat_apps
