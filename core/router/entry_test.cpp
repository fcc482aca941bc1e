// The router's entry: the turn record, list lifetimes, the paused screen task, the prologue.
#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "core/agent/router_face.h"
#include "core/agent/wiring.h"
#include "core/router/testing/fakes.h"
#include "core/router/wire.h"

namespace router {
namespace {

using testing::Calls;
using testing::RouterEnv;

// Turn n+1 is the next one routed.
void at_turn(long long n) { agent::_turn.set("n", n); }

json three_apps() { return json::array({"Chrome", "Chromium", "Chrome Canary"}); }

TEST(RouterEntry, UnknownWordAsksAgainAndDoesNotCountAsActing) {
  RouterEnv env;
  EXPECT_EQ(env.say("hmm"), std::string(UNCAUGHT));
  EXPECT_FALSE(agent::_turn.get_bool("acted"));
  EXPECT_EQ(agent::_turn.get_num("n"), 1);
  EXPECT_TRUE(env.acts.empty());
  // The empty text is a reply like any other: the turn acted.
  env.answer("_route_on_phone", "");
  env.devices->phones({{"S1", "Bench 1"}});
  env.devices->select("phone", "S1");
  EXPECT_EQ(env.say("phone pe kuch karo"), std::string(""));
  EXPECT_TRUE(agent::_turn.get_bool("acted"));
}

// A turn writes the router's lines once, routed through the face (as the agent loop routes it) or
// straight, whether a rule took it or not.
TEST(RouterEntry, EveryRoutedTurnIsTracedOnce) {
  trace::testing::Log log;
  seams::Scoped<seams::Router> face(seams::router);
  agent::ToolTable tools;
  wiring::Registry r(tools);
  router::wire(r);
  RouterEnv env;
  env.answer("open_website", "Opened youtube.");
  EXPECT_EQ(seams::router->fast_route("youtube kholo"), std::string("Opened youtube."));
  EXPECT_EQ(env.say("hmm"), std::string(UNCAUGHT));
  EXPECT_EQ(trace::testing::calls_of({"agent._fast_route"}), (std::vector<std::string>{
                                                                 "-> agent._fast_route ('youtube kholo',)",
                                                                 "<- agent._fast_route  N.Ns  Opened youtube.",
                                                                 "-> agent._fast_route ('hmm',)",
                                                                 "<- agent._fast_route  N.Ns  " + std::string(UNCAUGHT),
                                                             }));
}

// An offer made in turn 5 survives a turn that did nothing, and dies after one that acted.
TEST(RouterEntry, OfferedListLivesUntilAnotherTurnActs) {
  struct Case {
    std::string turn6;
    Calls acts7;
  };
  const Case cases[] = {
      {"hmm", {"pc_open_app(app=Chromium)"}},
      {"youtube kholo", {}},
  };
  for (const Case& c : cases) {
    RouterEnv env;
    at_turn(4);
    env.script["pc_open_app"] = [&env](const std::vector<json>& a) -> json {
      if (a[0]["app"] == "zorbix") env.offer_rows("pcapp", three_apps(), three_apps());
      return "'zorbix' was not found, sir. Did you mean one of these?";
    };
    env.say("zorbix kholo");
    ASSERT_TRUE(env.offer->waiting());
    ASSERT_EQ(LISTS.at("choices").turn, 5);
    env.clock += 5;
    env.say(c.turn6);
    env.clock += 5;
    env.say("2");
    EXPECT_EQ(env.acts, c.acts7) << c.turn6;
    if (!c.acts7.empty()) EXPECT_FALSE(env.offer->waiting());
    else EXPECT_EQ(env.offer->pending().at, 0.0);
  }
}

TEST(RouterEntry, ListOfferedByAModelToolCountsForItsOwnTurn) {
  RouterEnv env;
  at_turn(4);
  EXPECT_EQ(env.say("tell me a story about a cat"), std::nullopt);  // turn 5 goes to the model...
  agent::_current.set("tool_ran", true);                             // ...whose tool offers a list
  env.offer_rows("pcapp", three_apps(), three_apps());
  env.say("hmm");  // turn 6 records it with turn 5
  EXPECT_EQ(LISTS.at("choices").turn, 5);
  EXPECT_TRUE(env.offer->waiting());
  env.say("youtube kholo");  // turn 7 acts
  env.say("hmm");            // turn 8 starts by killing it
  EXPECT_FALSE(env.offer->waiting());
  EXPECT_EQ(LISTS.count("choices"), 0u);
}

TEST(RouterEntry, ListOfferedAgainRestartsItsCount) {
  RouterEnv env;
  env.offer_rows("pcapp", three_apps(), three_apps());
  env.say("youtube kholo");  // turn 1 acts; the offer was seen in it
  env.script["open_website"] = [&env](const std::vector<json>&) -> json {
    env.offer_rows("pcapp", three_apps(), three_apps());  // offered again in turn 2
    return "Opened.";
  };
  env.clock += 1;
  env.say("gmail kholo");
  EXPECT_EQ(LISTS.at("choices").turn, 2);
  env.clock += 1;
  env.say("2");
  EXPECT_EQ(env.acts, (Calls{"pc_open_app(app=Chromium)"}));
}

TEST(RouterEntry, KillListResetsItsRecordAndIgnoresUnknownNames) {
  RouterEnv env;
  agent::_pending_send.update(json{{"contact", "Asha"}, {"at", env.clock}});
  agent::_pending_contact.update(json{{"options", json::array({"A", "B"})}, {"at", env.clock}, {"where", "phone"}});
  auto live = _live_lists();
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].first, "contact");
  EXPECT_EQ(live[1].first, "send");
  // A list offered again in place is read again, not taken from the turn before.
  agent::_pending_send.set("at", env.clock + 5);
  EXPECT_EQ(_live_lists()[1].second, env.clock + 5);
  _kill_list("nonsense");
  EXPECT_EQ(_live_lists().size(), 2u);
  _kill_list("contact");
  EXPECT_EQ(agent::_pending_contact.get_str("where"), "pc");
  EXPECT_EQ(agent::_pending_contact.get_num("at"), 0.0);
  _kill_list("send");
  EXPECT_TRUE(_live_lists().empty());
}

TEST(RouterEntry, NoteReplyKnowsAQuestionFromAnInvitation) {
  const std::pair<std::string, bool> cases[] = {
      {"Which topic should I write about, sir?", true},
      {"Which topic should I write about, sir?   ", true},
      {"Nothing is playing right now, sir. What would you like?", false},
      {"What should I do on the PC, sir?", false},
      {"", false},
      {"I did not catch that, sir. Please say it again.", false},
      {"Opened YouTube.", false},
  };
  RouterEnv env;
  for (const auto& [reply, asked] : cases) {
    _note_reply(reply);
    EXPECT_EQ(agent::_turn.get_bool("asked"), asked) << reply;
  }
}

TEST(RouterEntry, AReplyThatCaughtNothingIsNoAct) {
  const std::pair<const char*, bool> cases[] = {
      {"I did not catch that, sir. Please say it again.", false},
      {"  ...i DID NOT catch that", false},
      {"\u201CI did not catch that\u201D", false},  // other characters first: the pattern decides
      {"I did not catch the name, sir.", true},
      {"Sorry, I did not catch that.", true},
      {"I did not", true},
  };
  for (const auto& [reply, acted] : cases) {
    RouterEnv env;
    env.answer("vision_agent.pending", true);
    env.answer("vision_agent.pending_kind", "goal");
    std::string said = reply;
    env.script["vision_agent.resume"] = [said](const std::vector<json>&) -> json { return said; };
    EXPECT_EQ(env.say("wifi band karo"), std::string(reply));
    EXPECT_EQ(agent::_turn.get_bool("acted"), acted) << reply;
  }
}

TEST(RouterEntry, PausedTaskWaitingForItsGoal) {
  RouterEnv env;
  env.answer("vision_agent.pending", true);
  env.answer("vision_agent.pending_kind", "goal");
  env.script["vision_agent.resume"] = [](const std::vector<json>& a) -> json {
    return "Done on the phone: " + a[0].get<std::string>();
  };
  // No rule takes it: the words become the task's goal.
  EXPECT_EQ(env.say("Vantorix, wifi band karo"), std::string("Done on the phone: wifi band karo"));
  EXPECT_EQ(env.acts.back(), "vision_agent.resume(wifi band karo)");
  EXPECT_TRUE(agent::_turn.get_bool("acted"));
  // A rule takes it: the rule's reply stands and the task is cancelled.
  EXPECT_EQ(env.say("youtube kholo"), std::string("open_website done."));
  EXPECT_EQ(env.acts, (Calls{"open_website(site=youtube)", "vision_agent.cancel()"}));
  // A failing screen agent never fails the turn.
  env.script["vision_agent.pending"] = [](const std::vector<json>&) -> json { throw std::runtime_error("gone"); };
  EXPECT_EQ(env.say("gmail kholo"), std::string("open_website done."));
}

TEST(RouterEntry, AFailingRuleLeavesTheTurnUnacted) {
  RouterEnv env;
  env.script["open_website"] = [](const std::vector<json>&) -> json { throw std::runtime_error("browser died"); };
  EXPECT_THROW(env.say("youtube kholo"), std::runtime_error);
  EXPECT_EQ(agent::_turn.get_num("n"), 1);
  EXPECT_FALSE(agent::_turn.get_bool("acted"));
}

TEST(RouterFrame, PrologueFillsTheTurnRecord) {
  RouterEnv env;
  agent::_current.update(json{{"tool_ran", true}, {"live", true}, {"confirmed_name", "Asha"}});
  env.say("Vantorix");
  EXPECT_EQ(agent::_current.get_str("text"), "");
  EXPECT_FALSE(agent::_current.get_bool("question"));
  EXPECT_FALSE(agent::_current.get_bool("tool_ran"));
  EXPECT_FALSE(agent::_current.get_bool("live"));
  EXPECT_TRUE(agent::_current.get("confirmed_name").is_null());
  env.say("Hey Vantorix, What Is The Time?");
  EXPECT_EQ(agent::_current.get_str("text"), "what is the time?");
  EXPECT_TRUE(agent::_current.get_bool("question"));
}

TEST(RouterFrame, TheStandInsSendEverythingElseToTheModel) {
  RouterEnv env;
  for (const char* said : {"tell me a joke", "aaj mausam kaisa hai", "मुझे एक कहानी सुनाओ", "kal ka plan batao"})
    EXPECT_EQ(env.say(said), std::nullopt) << said;
}

TEST(RouterEntry, AnUtteranceEverySlotDeclinesIsAskedAgain) {
  RouterEnv env;
  EXPECT_EQ(env.say("hmm"), std::string(UNCAUGHT));
  EXPECT_FALSE(agent::_turn.get_bool("acted"));
  // Each slot the rules reach was asked, in the rules' order, and nothing acted.
  EXPECT_EQ(env.calls, (Calls{
                           "vision_agent.pending()",
                           "_parse_write_request(hmm)",
                           "_voices_handle(hmm)",
                           "home.handle(hmm)",
                           "_site_command(hmm)",
                           "_contact_ask(hmm)",
                           "_find_question(hmm)",
                           "_parse_ai_call(hmm)",
                           "_persona_command(hmm)",
                           "_lang_command(hmm)",
                           "_open_link_command(hmm)",
                           "_web_followup(hmm)",
                           "_web_question(hmm)",
                           "_pending_call_answer(hmm)",
                           "_pending_msg_answer(hmm)",
                           "vision_agent.pending()",
                           "_try_learned(hmm)",
                           "_parse_video_call(hmm)",
                           "_parse_phone_search(hmm)",
                           "_in_chat_context()",
                           "_in_whatsapp_context()",
                           "looks_like_app(hmm)",
                       }));
  EXPECT_TRUE(env.acts.empty()) << ::testing::PrintToString(env.acts);
}

}  // namespace
}  // namespace router
