// Contact offers, sends and their confirmation, chat-app calls and the what-to-send question,
// the open chat and message checks, turn by turn.
#include <gtest/gtest.h>

#include "core/router/testing/table.h"

namespace router {
namespace {

using testing::Calls;
using testing::RouterEnv;
using testing::rows;
using testing::run;

// A contact offer of these names, made `age` seconds ago.
std::function<void(RouterEnv&)> offered(json names, double age = 5, std::string asked = "") {
  return [names, age, asked](RouterEnv& e) {
    agent::_pending_contact.update(json{{"options", names}, {"at", e.clock - age}, {"asked", asked}});
  };
}

TEST(RouterContactOffer, SameCommandYesNoNumbersAndNames) {
  const json three = rows({"Tanvi Shah", "Tanvi Rao", "Tanmay"});
  run({
      {"haan ji", offered(rows({"Tanvi Shah"})), {"contact_pick(choice=1)"}, "contact_pick done."},
      {"haan", offered(rows({"Kavi", "Kavita"})), {}, std::nullopt},
      {"nahi", offered(three), {}, "Okay, sir -- nothing done. Please say the name again."},
      {"dusra wala", offered(three), {"contact_pick(choice=2)"}, "contact_pick done."},
      {"number 5", offered(three), {"contact_pick(choice=5)"}, "contact_pick done."},
      // Whole words only, the longest name first.
      {"kavita", offered(rows({"Kavi", "Kavita"})), {"contact_pick(choice=2)"}, "contact_pick done."},
      {"kavi ko", offered(rows({"Kavi", "Kavita"})), {"contact_pick(choice=1)"}, "contact_pick done."},
      {"tanvi rao wali", offered(three), {"contact_pick(choice=2)"}, "contact_pick done."},
      {"kavitaa", offered(rows({"Kavi", "Kavita"})), {}, std::string(UNCAUGHT)},
      {"Tanvi Shah ko message bhejo", offered(three, 5, "tanvi shah ko message bhejo"), {},
       "Which one, sir? 1) Tanvi Shah   2) Tanvi Rao   3) Tanmay   -- say the number."},
      {"Nirmal", [](RouterEnv& e) {
         offered(rows({"Tanvi Shah"}))(e);
         e.answer("_pending_other_name", "Opened Nirmal's chat.");
       },
       {"_pending_other_name(Nirmal)"}, "Opened Nirmal's chat."},
      {"2", offered(three, 180), {}, std::nullopt},
  });
  // The same command again renews the offer's life.
  RouterEnv env;
  offered(rows({"Kavi", "Kavita"}), 170, "kavi ko call karo")(env);
  agent::_pending_contact.set("intent", "call");
  EXPECT_EQ(env.say("Kavi ko call karo"),
            std::string("Which one shall I call, sir? 1) Kavi   2) Kavita   -- say the number."));
  EXPECT_EQ(agent::_pending_contact.get_num("at"), env.clock);
  // A video list offered after the contact offer: its "nahi" is not the offer's.
  RouterEnv later;
  offered(rows({"Kavi", "Kavita"}), 20)(later);
  agent::_last_yt.update(json{{"vids", json::array({json::array({"V", "id"})})}, {"at", later.clock - 5}});
  later.say("nahi");
  EXPECT_TRUE(agent::truthy(agent::_pending_contact.get("options")));
}

TEST(RouterSend, OneOrSeveralPeopleSavedNumbersAndConfirmedSends) {
  auto two = [](RouterEnv& e) {
    e.book->learn("asha", "Asha");
    e.book->learn("amit", "Amit");
  };
  run({
      {"Asha aur Amit ko hello bhejo", two, {"send_to(Asha, hello, Asha aur Amit ko hello bhejo)",
                                             "send_to(Amit, hello, Asha aur Amit ko hello bhejo)"},
       "send_to done.  |  send_to done."},
      {"Dost ka number 12345 67890 hai", nullptr, {"save_contact_number(name=Dost, number=12345 67890 )"},
       "save_contact_number done."},
      {"Dost ka number 12345 hai", nullptr, {}, std::nullopt},
  });
  {
    // One send that gets stuck stands as a sentence; the others still go.
    RouterEnv env;
    two(env);
    env.script["send_to"] = [](const std::vector<json>& a) -> json {
      if (a[0] == "Asha") throw std::runtime_error("window vanished");
      return "Sent to Amit.";
    };
    EXPECT_EQ(env.say("Asha aur Amit ko hello bhejo"),
              std::string("I could not send it to Asha, sir -- something got stuck.  |  Sent to Amit."));
  }
  {
    // A parsed send closes an open what-to-send question, whatever the send does.
    RouterEnv env;
    agent::_pending_send.update(json{{"contact", "Tanvi"}, {"at", env.clock}});
    env.say("Amit ko hello bhejo");
    EXPECT_FALSE(agent::truthy(agent::_pending_send.get("contact")));
  }
  auto waiting = [](RouterEnv& e, double age) {
    agent::_pending_confirm.update(json{{"message", "kal aata hoon"}, {"who", "Tanvi"}, {"at", e.clock - age}});
  };
  for (const char* yes : {"haan bhejo", "yes send", "send it", "bhej do", "yes", "haan.", "okay send", "ok", "okay", "ok.", "OK!"}) {
    RouterEnv env;
    waiting(env, 10);
    json seen;
    env.script["send_to_open_chat"] = [&](const std::vector<json>&) -> json {
      seen = agent::_current.get("confirmed_message");
      return "Sent.";
    };
    EXPECT_EQ(env.say(yes), std::string("Sent. (you confirmed this for Tanvi)")) << yes;
    EXPECT_EQ(env.acts, (Calls{"send_to_open_chat(message=kal aata hoon)"})) << yes;
    EXPECT_EQ(seen, json("kal aata hoon")) << yes;
    EXPECT_TRUE(agent::_current.get("confirmed_message").is_null()) << yes;
    EXPECT_TRUE(agent::_pending_confirm.get("message").is_null()) << yes;
    EXPECT_EQ(env.say(yes) == std::string("Sent. (you confirmed this for Tanvi)"), false) << "sent twice: " << yes;
  }
  for (const char* no : {"theek hai", "theek hai bhej do", "yes send it now"}) {
    RouterEnv env;
    waiting(env, 10);
    env.say(no);
    EXPECT_EQ(agent::_pending_confirm.get_str("message"), "kal aata hoon") << no;
  }
  {
    RouterEnv env;
    waiting(env, 300);
    env.say("haan bhejo");
    EXPECT_EQ(agent::_pending_confirm.get_str("message"), "kal aata hoon");
  }
  {
    // Without a person the sentence stands alone; a send that raises still clears the mark.
    RouterEnv env;
    agent::_pending_confirm.update(json{{"message", "hi"}, {"who", nullptr}, {"at", env.clock}});
    EXPECT_EQ(env.say("yes"), std::string("send_to_open_chat done."));
    agent::_pending_confirm.update(json{{"message", "hi"}, {"who", nullptr}, {"at", env.clock}});
    env.script["send_to_open_chat"] = [](const std::vector<json>&) -> json { throw std::runtime_error("stuck"); };
    EXPECT_THROW(env.say("yes"), std::runtime_error);
    EXPECT_TRUE(agent::_current.get("confirmed_message").is_null());
  }
}

TEST(RouterChatCall, CallsByNameAndTheWhatToSendQuestion) {
  auto asked = [](double age) {
    return [age](RouterEnv& e) { agent::_pending_send.update(json{{"contact", "Tanvi"}, {"at", e.clock - age}}); };
  };
  run({
      {"Tanvi ko call karo", nullptr, {"whatsapp_call(name=Tanvi, video=false)"}, "whatsapp_call done."},
      {"mummy ko video call lagao.", nullptr, {"whatsapp_call(name=mummy, video=true)"}, "whatsapp_call done."},
      {"Tanvi ko call", nullptr, {"whatsapp_call(name=Tanvi, video=false)"}, "whatsapp_call done."},
      {"Tanvi ko message bhejo", nullptr, {}, "What should I send to Tanvi, sir?"},
      {"Tanvi ji!", asked(10), {}, "That is the name, sir -- WHAT should I send to Tanvi?"},
      {"tanvi bhai", asked(10), {}, "That is the name, sir -- WHAT should I send to Tanvi?"},
      {"Tanvi, kal aao", asked(10), {"send_to(Tanvi, Tanvi, kal aao, )"}, "send_to done."},
      {"kal milte hain", asked(120), {}, std::nullopt},
  });
  {
    RouterEnv env;
    asked(10)(env);
    json seen;
    env.script["send_to"] = [&](const std::vector<json>&) -> json {
      seen = agent::_current.get("confirmed_name");
      return "Sent to Tanvi.";
    };
    EXPECT_EQ(env.say("kal milte hain"), std::string("Sent to Tanvi."));
    EXPECT_EQ(seen, json("Tanvi"));
    EXPECT_FALSE(agent::truthy(agent::_pending_send.get("contact")));
  }
  {
    // A command is not sent as the message; the question stays open.
    RouterEnv env;
    asked(10)(env);
    EXPECT_EQ(env.say("youtube kholo"), std::string("open_website done."));
    EXPECT_EQ(env.acts, (Calls{"open_website(site=youtube)"}));
    EXPECT_EQ(agent::_pending_send.get_str("contact"), "Tanvi");
  }
  {
    RouterEnv env;
    env.say("Tanvi ko message bhejo");
    EXPECT_EQ(agent::_pending_send.get_str("contact"), "Tanvi");
    EXPECT_EQ(agent::_pending_send.get_num("at"), env.clock);
  }
}

TEST(RouterOpenChat, SendIntoTheChatSearchBoxAndOpeningChats) {
  auto chat = [](RouterEnv& e) { e.answer("_in_chat_context", true); };
  auto wa = [](RouterEnv& e) { e.answer("_in_whatsapp_context", true); };
  run({
      {"bhejo kal aa raha hoon", chat, {"send_to_open_chat(message=kal aa raha hoon)"}, "send_to_open_chat done."},
      {"bhejo kal aa raha hoon", nullptr, {}, std::nullopt},
      {"send Tanvi", [](RouterEnv& e) {
         e.answer("_in_chat_context", true);
         e.answer("_message_is_name", "Tanvi");
       },
       {}, "What should I send to Tanvi, sir?"},
      {"search hatao", wa, {"whatsapp_clear_search()"}, "whatsapp_clear_search done."},
      {"research hatao", wa, {"whatsapp_clear_search()"}, "whatsapp_clear_search done."},
      {"search Tanvi", wa, {"whatsapp_message(to=Tanvi, message=)"}, "whatsapp_message done."},
      {"Tanvi ko dhoondo", wa, {"whatsapp_message(to=Tanvi, message=)"}, "whatsapp_message done."},
      {"search x", wa, {}, std::nullopt},
      {"Tanvi ki chat kholo", nullptr, {"open_chat_with(name=Tanvi)"}, "open_chat_with done."},
      {"Tanvi ki chat padho", nullptr, {"check_contact_messages(name=Tanvi)"}, "check_contact_messages done."},
      {"Tanvi chat", chat, {"open_chat_with(name=Tanvi)"}, "open_chat_with done."},
      {"group chat kholo", nullptr, {}, std::nullopt},
      {"new chat kholo", nullptr, {}, std::nullopt},
  });
  RouterEnv env;
  env.answer("_in_chat_context", true);
  env.answer("_message_is_name", "Tanvi");
  env.say("send Tanvi");
  EXPECT_EQ(agent::_pending_send.get_str("contact"), "Tanvi");
}

TEST(RouterMessageCheck, ServicesInTableOrderAndPeople) {
  run({
      {"check whatsapp messages", nullptr, {"check_messages(app=whatsapp)"}, "check_messages done."},
      {"whatsapp aur gmail check karo", nullptr, {"check_messages(app=whatsapp)"}, "check_messages done."},
      {"gmail aur whatsapp check karo", nullptr, {"check_messages(app=whatsapp)"}, "check_messages done."},
      {"fb ke messages dekh", nullptr, {"check_messages(app=facebook)"}, "check_messages done."},
      {"check my email", nullptr, {"check_messages(app=gmail)"}, "check_messages done."},
      {"gmail check karo", nullptr, {"check_messages(app=gmail)"}, "check_messages done."},
      {"tanvi ka message check karo", nullptr, {"check_contact_messages(name=tanvi)"}, "check_contact_messages done."},
      {"mummy ka msg batao", nullptr, {"check_contact_messages(name=mummy)"}, "check_contact_messages done."},
      {"bhai ka message check karo", nullptr, {}, std::nullopt},
      {"tanvi ke naye messages padho", nullptr, {}, std::nullopt},
      {"read new messages", nullptr, {}, std::nullopt},
      {"what's new", nullptr, {}, std::nullopt},
      {"tanvi ne kya bola", nullptr, {}, std::nullopt},
  });
}

}  // namespace
}  // namespace router
