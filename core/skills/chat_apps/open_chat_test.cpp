// The open-chat tools: where a text or a chat request goes, and what is refused before any device
// is touched.
#include <gtest/gtest.h>

#include <functional>

#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "core/agent/chat_apps_face.h"
#include "core/agent/messaging_face.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/agent/text_types.h"
#include "core/agent/wiring.h"
#include "core/pc/pc.h"
#include "core/pc/whatsapp.h"
#include "core/skills/calling/testing/phone_fixture.h"
#include "core/skills/chat_apps/chat_apps.h"
#include "core/skills/chat_apps/wire.h"
#include "core/skills/messaging/messaging.h"
#include "core/skills/messaging/wire.h"

namespace chat_apps {
namespace {

TEST(NamedRecipient, Utterances) {
  seams::Scoped<seams::PhoneApps> apps(seams::phone_apps);
  apps->phone_app_in = [](const std::string& low) -> agent::MaybeText {
    if (low == "instagram") return low;
    return std::nullopt;
  };
  struct Case {
    std::string said, want;
  } cases[] = {
      {"papa ko bolo hi", "papa"},
      {"ok Mummy ko hi bhejo", "Mummy"},
      {"  please hey Dr. Rao ko bolo kal milte hain", "Dr. Rao"},
      {"bhai ko hi bolo", ""},         // a word that is never a name
      {"usko bolo hi", ""},            // no space before "ko"
      {"naye message ko padho", ""},   // a send verb inside
      {"unread ko check karo", ""},    // a read word
      {"instagram ko kholo", ""},      // an app
      {std::string(32, 'a') + " ko bolo hi", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(_named_recipient(c.said), c.want) << c.said;
}

// The PC's chat roads recorded: WhatsApp Desktop's search, send and chat opening, the chat app's
// send into the open chat.
class OpenChatTools : public calling::testing::CallingTest {
 protected:
  void SetUp() override {
    CallingTest::SetUp();
    agent::TARGET_DEV_FN = [this] { return dev; };
    pc::FRONT_WINDOW_TITLE_FN = [this] { return title; };
    whatsapp_pc_face->contact_options = [](const std::string&) -> std::optional<std::vector<std::string>> {
      return std::vector<std::string>{"Papa"};
    };
    whatsapp_pc_face->send = [this](const std::string& to, const std::string& m) {
      roads.push_back("whatsapp " + to + ": " + m);
      return std::string("WhatsApp done.");
    };
    whatsapp_pc_face->open_chat = [this](const std::string& who) {
      roads.push_back("open " + who);
      return opened;
    };
    whatsapp_pc_face->send_open_chat = [this](const std::string& m) {
      roads.push_back("open chat: " + m);
      return std::string("Sent (Slack): " + m);
    };
    agent::_pending_send.reset();
  }
  void TearDown() override {
    agent::TARGET_DEV_FN = nullptr;
    pc::FRONT_WINDOW_TITLE_FN = nullptr;
    agent::_pending_send.reset();
    CallingTest::TearDown();
  }
  void said(const std::string& t) { agent::_current.set("text", t); }

  std::string dev = "pc";
  std::string title = "Slack - general";
  pc::ChatOpened opened{true, "Opened Tanvi's chat."};
  std::vector<std::string> roads;
};

TEST_F(OpenChatTools, RefusalsSendNothing) {
  said("youtube kholo");
  EXPECT_EQ(send_to_open_chat("  youtube kholo  "),
            "'youtube kholo' sounds like a command, not a message -- I sent NOTHING. Please tell me what to send.");
  said("bolo theek hai");
  EXPECT_EQ(send_to_open_chat("kal subah aaunga"),
            "You did not ask me to send 'kal subah aaunga' -- I sent NOTHING. Please say the message and I will send "
            "it.");
  EXPECT_TRUE(roads.empty());
}

TEST_F(OpenChatTools, SendsIntoTheOpenChatOnThePc) {
  said("bolo theek hai");
  EXPECT_EQ(send_to_open_chat("theek hai"), "Sent (Slack): theek hai");
  // An empty utterance skips the said check and names nobody.
  said("");
  EXPECT_EQ(send_to_open_chat("see you"), "Sent (Slack): see you");
  EXPECT_EQ(roads, (std::vector<std::string>{"open chat: theek hai", "open chat: see you"}));
}

TEST_F(OpenChatTools, APersonNamedInTheWordsWinsOverTheOpenChat) {
  said("papa ko bolo hi");
  EXPECT_EQ(send_to_open_chat("hi"), "WhatsApp done.");
  EXPECT_EQ(roads, (std::vector<std::string>{"whatsapp Papa: hi"}));
}

TEST_F(OpenChatTools, ANameAloneAsksForTheMessage) {
  calling_face->message_is_name = [](const std::string& m) { return m == "Tanvi" ? std::string("Tanvi") : ""; };
  said("Tanvi");
  EXPECT_EQ(send_to_open_chat("Tanvi"), "What should I send to Tanvi, sir?");
  EXPECT_EQ(agent::_pending_send.get_str("contact"), "Tanvi");
  EXPECT_DOUBLE_EQ(agent::_pending_send.get_num("at"), clock);
  EXPECT_TRUE(roads.empty());
}

TEST_F(OpenChatTools, OpenChatWithOnThePc) {
  // A name that was never said is refused before anything is touched.
  said("rahul ki chat kholo");
  EXPECT_EQ(open_chat_with("Tanvi"), messaging::_wrong_name_reply("Tanvi", "rahul ki chat kholo"));
  EXPECT_TRUE(roads.empty());

  said("Tanvi ki chat kholo");
  for (std::string front : {"WhatsApp", "", "whatsapp - Chrome"}) {
    title = front;
    roads.clear();
    open_chat_with("Tanvi");
    EXPECT_EQ(roads, (std::vector<std::string>{"whatsapp Papa: "})) << front;
  }

  title = "Slack - general";
  roads.clear();
  EXPECT_EQ(open_chat_with("Tanvi"), "Opened Tanvi's chat.");
  EXPECT_EQ(roads, (std::vector<std::string>{"open Tanvi"}));
  EXPECT_EQ(agent::_last_contact.get_str("name"), "Tanvi");

  // The opener's value decides whether the person is remembered, whatever its words.
  struct Case {
    pc::ChatOpened out;
    bool kept;
  } cases[] = {{{false, "No chat found for 'Tanvi' -- nothing was opened."}, false},
               {{false, "Opened the search, but Tanvi was not in it."}, false},
               {{true, "Tanvi ki chat khul gayi."}, true}};
  for (const Case& c : cases) {
    agent::_last_contact.reset();
    opened = c.out;
    EXPECT_EQ(open_chat_with("Tanvi"), c.out.said);
    EXPECT_EQ(agent::_last_contact.get_str("name"), c.kept ? "Tanvi" : "") << c.out.said;
  }
  // A title read that fails takes the WhatsApp road.
  pc::FRONT_WINDOW_TITLE_FN = []() -> std::string { throw std::runtime_error("no display"); };
  roads.clear();
  open_chat_with("Tanvi");
  EXPECT_EQ(roads, (std::vector<std::string>{"whatsapp Papa: "}));
}

// The chat tools and the message tool they hand a named person to each write their lines once,
// at their depth, whether the tool table, another tool, the messenger router or the phone's chat
// opener calls them.
TEST_F(OpenChatTools, EveryRoadToTheChatToolsIsTracedOnce) {
  base::testing::TempDir dir;
  base::testing::ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  seams::Scoped<seams::Messaging> messaging_face(seams::messaging);
  seams::Scoped<seams::ChatApps> chat_apps_face(seams::chat_apps);
  agent::ToolTable tools;
  wiring::Registry r(tools);
  messaging::wire(r);
  chat_apps::wire(r);
  title = "WhatsApp";
  const std::vector<std::string> sent = {"-> agent.whatsapp_message ('Tanvi', 'hi')",
                                            "<- agent.whatsapp_message  N.Ns  WhatsApp done."};
  const std::vector<std::string> in_chat = {"-> agent.send_to_open_chat ('hi',)",
                                            "  -> agent.whatsapp_message ('Tanvi', 'hi')",
                                            "  <- agent.whatsapp_message  N.Ns  WhatsApp done.",
                                            "<- agent.send_to_open_chat  N.Ns  WhatsApp done."};
  const std::vector<std::string> opening = {"-> agent.open_chat_with ('Tanvi',)",
                                         "  -> agent.whatsapp_message ('Tanvi', '')",
                                         "  <- agent.whatsapp_message  N.Ns  WhatsApp done.",
                                         "<- agent.open_chat_with  N.Ns  WhatsApp done."};
  struct Road {
    const char* name;
    std::string said;
    std::function<std::string()> run;
    std::vector<std::string> lines;
  } ways[] = {
      {"the message tool", "Tanvi ko hi bhejo",
       [&] { return tools.call("whatsapp_message", {{"to", "Tanvi"}, {"message", "hi"}}); }, sent},
      {"the router's send rule", "Tanvi ko hi bhejo",
       [] { return seams::messaging->send_to("Tanvi", "hi", "Tanvi ko hi bhejo"); }, sent},
      {"the open-chat tool", "Tanvi ko hi bolo", [&] { return tools.call("send_to_open_chat", {{"message", "hi"}}); },
       in_chat},
      {"sending into the open chat, called straight", "Tanvi ko hi bolo", [] { return send_to_open_chat("hi"); },
       in_chat},
      {"the chat-opening tool", "Tanvi ki chat kholo", [&] { return tools.call("open_chat_with", {{"name", "Tanvi"}}); },
       opening},
      {"opening a chat, called straight", "Tanvi ki chat kholo", [] { return open_chat_with("Tanvi"); }, opening},
      {"the phone's chat opener", "Tanvi ki chat kholo",
       [] { return seams::chat_apps->phone_open_chat("Tanvi", "whatsapp"); },
       {"-> agent.whatsapp_message ('Tanvi', '')", "<- agent.whatsapp_message  N.Ns  WhatsApp done."}},
  };
  for (const Road& road : ways) {
    said(road.said);
    trace::testing::fresh(dir / "trace.log");
    EXPECT_EQ(road.run(), "WhatsApp done.") << road.name;
    EXPECT_EQ(trace::testing::calls_of({"agent.whatsapp_message", "agent.send_to_open_chat", "agent.open_chat_with"}),
              road.lines)
        << road.name;
  }
}

}  // namespace
}  // namespace chat_apps
